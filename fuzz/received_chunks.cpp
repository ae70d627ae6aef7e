// The received-chunk path of the window (ChunkText), as the line brings a reply in reads of the
// sizes the first byte chooses: the chunks' texts together are the reply's bytes without its zero
// bytes, however it was split, and the reply box's part of them reads as well-formed UTF-8.
#include "FuzzTarget.h"
#include "platform/core/CodePage.h"
#include "termlib/shell/ChunkText.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view reply = fuzz::Bytes(data + 1, size - 1);
    std::string gathered;
    for (const std::string_view chunk : fuzz::Pieces(reply, data[0]))
        gathered += ChunkText(chunk.data(), chunk.size());
    std::string expected(reply);
    expected.erase(std::remove(expected.begin(), expected.end(), '\0'), expected.end());
    fuzz::Check(gathered == expected, "the chunks together are the reply without its zero bytes",
                reply);
    // The box shows the beginning it can: at most 256 characters of two bytes each.
    const std::string shown = FromAnsi(std::string_view(gathered).substr(0, 512));
    fuzz::Check(fuzz::IsUtf8(shown), "the reply box's text is well-formed UTF-8", reply);
    return 0;
}
