// The text of a message (Printable, which every message about a path or a name goes through):
// whatever its bytes, it keeps within its limit, holds no control character, and cuts well-formed
// UTF-8 only between characters.
#include "FuzzTarget.h"
#include "platform/portnames/PortMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::Bytes(data, size));
    const std::size_t chosen = size > 0 ? 8u + data[0] % 64u : 8u;
    const std::size_t limits[] = {8, 9, 11, 64, 200, chosen};
    const std::string whole = Printable(text, std::string::npos);
    for (const char c : whole)
        fuzz::Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                    "a message holds no control character", text);
    for (const std::size_t limit : limits) {
        const std::string shown = Printable(text, limit);
        fuzz::Check(shown.size() <= limit || shown == whole, "a message keeps within its limit",
                    text);
        fuzz::Check(!fuzz::IsUtf8(text) || fuzz::IsUtf8(shown),
                    "a message cuts UTF-8 only between characters", text);
    }
    return 0;
}
