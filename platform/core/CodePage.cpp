#include "CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <stdexcept>

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("no conversion from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts input; on a byte sequence it cannot take, appends `replacement` and skips
    // `skip(input)` bytes.
    template <typename Skip>
    std::string Run(std::string_view input, std::string_view replacement, Skip skip) {
        std::string out;
        out.reserve(input.size() * 2);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr); // fresh shift state for each call
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* o = buffer;
            std::size_t oLeft = sizeof buffer;
            std::size_t rc = iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buffer, static_cast<std::size_t>(o - buffer));
            if (rc != static_cast<std::size_t>(-1) || errno == E2BIG)
                continue;
            // EILSEQ (invalid) or EINVAL (cut short at the end): replace and step over.
            out.append(replacement);
            std::size_t n = std::min(inLeft, skip(std::string_view(in, inLeft)));
            in += n;
            inLeft -= n;
        }
        return out;
    }

private:
    iconv_t cd_;
};

std::size_t Utf8Length(std::string_view s) {
    unsigned char c = static_cast<unsigned char>(s[0]);
    std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return n;
}

} // namespace

// The converters are made once and never destroyed: a window that closes while the program
// exits (the display went away) still sends through them after every thread-local and static
// object may be gone. One handle per direction, so calls take turns.
std::string ToAnsi(std::string_view utf8) {
    static std::mutex& mutex = *new std::mutex;
    static Converter& converter = *new Converter("CP932", "UTF-8");
    std::lock_guard lock(mutex);
    return converter.Run(utf8, "?", Utf8Length);
}

std::string FromAnsi(std::string_view bytes) {
    static std::mutex& mutex = *new std::mutex;
    static Converter& converter = *new Converter("UTF-8", "CP932");
    std::lock_guard lock(mutex);
    return converter.Run(bytes, "\xEF\xBF\xBD", [](std::string_view) { return std::size_t{1}; });
}
