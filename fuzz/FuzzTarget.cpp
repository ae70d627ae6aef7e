/*
 * Shared helpers that cut one fuzz input into views, fields or read-sized pieces and judge what a
 * target makes of it. Bytes and Pieces return views into the caller's memory, which must outlive
 * them, while Fields copies. IsUtf8 only answers; a target hands that answer to Check, which
 * aborts when it is false.
 */
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fuzz {

std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return size == 0 ? std::string_view()
                     : std::string_view(reinterpret_cast<const char*>(data), size);
}

void Check(bool holds, const char* property, std::string_view detail) {
    if (holds)
        return;
    std::string shown;
    for (const char c : detail.substr(0, 400)) {
        const auto byte = static_cast<unsigned char>(c);
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, byte < 0x20 || byte >= 0x7F ? "\\x%02X" : "%c",
                      byte);
        shown += escaped;
    }
    std::fprintf(stderr, "fuzz: property does not hold: %s\n  on: %s\n", property, shown.c_str());
    std::abort();
}

std::vector<std::string> Fields(std::string_view bytes) {
    // One field exists from the start, so empty input gives one empty field, and "a" followed by a
    // zero byte gives "a" and "".
    std::vector<std::string> fields(1);
    for (const char c : bytes) {
        if (c == '\0')
            fields.emplace_back();
        else
            fields.back().push_back(c);
    }
    return fields;
}

std::vector<std::string_view> Pieces(std::string_view bytes, unsigned seed) {
    std::vector<std::string_view> pieces;
    unsigned state = seed;
    while (!bytes.empty()) {
        std::size_t size = 1;
        if (seed != 0) {
            // The size comes from the high bits, since the low bits of such a generator repeat
            // quickly. Seed 1 gives 1103527590, which shifts to 16838, so the first piece has 7
            // bytes.
            state = state * 1103515245u + 12345u;
            size = 1 + (state >> 16) % 16;
        }
        size = std::min(size, bytes.size());
        pieces.push_back(bytes.substr(0, size));
        bytes.remove_prefix(size);
    }
    return pieces;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        // A stray continuation byte has length 0, and a sequence cut off by the end stops here,
        // before text[i + k] could read past it.
        if (length == 0 || i + length > text.size())
            return false;
        std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes need, so it is
        // refused as overlong.
        static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

namespace {

struct Directory {
    std::string path;
    Directory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qira-fuzz-XXXXXX").string();
        // mkdtemp fills in the X's in place, so path is taken only afterwards.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary directory");
        path = pattern;
    }
    ~Directory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::string& TemporaryDirectory() {
    static Directory directory;
    return directory.path;
}

} // namespace fuzz
