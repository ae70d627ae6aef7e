// The one escaper (Escaped, which every trace line and every message about a path or a name goes
// through), in each of its forms: whatever its bytes, a text keeps within its limit, holds no
// control character, and cuts well-formed UTF-8 only between characters; the line's bytes come
// out as printable ASCII alone.
#include "FuzzTarget.h"
#include "platform/core/Escape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Bytes(data, size);
    const std::size_t chosen = size > 0 ? 8u + data[0] % 64u : 8u;
    const std::size_t limits[] = {8, 9, 11, 64, 200, chosen};
    for (const Escape form : {Escape::Message, Escape::Text, Escape::Bytes}) {
        const std::string whole = Escaped(text, form);
        for (const char c : whole) {
            const auto byte = static_cast<unsigned char>(c);
            fuzz::Check(byte >= 0x20 && byte != 0x7F, "a text holds no control character", text);
            fuzz::Check(form != Escape::Bytes || byte < 0x7F,
                        "the line's bytes come out as printable ASCII", text);
        }
        for (const std::size_t limit : limits) {
            const std::string shown = Escaped(text, form, limit);
            fuzz::Check(shown.size() <= limit || shown == whole, "a text keeps within its limit",
                        text);
            fuzz::Check(!fuzz::IsUtf8(text) || fuzz::IsUtf8(shown),
                        "a text cuts UTF-8 only between characters", text);
        }
    }
    return 0;
}
