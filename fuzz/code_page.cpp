// The tools' code page both ways (Shift JIS, CP932). Received bytes of any kind become
// well-formed UTF-8; any text becomes bytes, ASCII unchanged; and what came from the line, sent
// back and received again, reads the same (a byte that stood for nothing comes back as "?").
#include "FuzzTarget.h"
#include "platform/core/CodePage.h"

namespace {

std::string WithQuestionMarks(const std::string& text) {
    const std::string replacement = "\xEF\xBF\xBD";
    std::string marked;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, replacement.size(), replacement) == 0) {
            marked += '?';
            at += replacement.size();
        } else {
            marked += text[at++];
        }
    }
    return marked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    const std::string text = FromAnsi(bytes);
    fuzz::Check(fuzz::IsUtf8(text), "received bytes become well-formed UTF-8", bytes);
    const std::string sent = ToAnsi(bytes);
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    fuzz::Check(!ascii || sent == bytes, "ASCII is sent unchanged", bytes);
    fuzz::Check(FromAnsi(ToAnsi(text)) == WithQuestionMarks(text),
                "what came from the line reads the same sent back and received again", bytes);
    return 0;
}
