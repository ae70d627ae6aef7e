// The simulator's framer. However the bytes are split into reads, it finds the same commands and
// alignment queries in the same order, and the same ignored bytes between them (a run of those
// may come in several frames); no command is longer than the framer's limit.
#include "FuzzTarget.h"
#include "framer.h"

using mountsim::Frame;
using mountsim::Framer;

namespace {

// The frames with ignored bytes next to each other taken together.
std::vector<Frame> Joined(const std::vector<Frame>& frames) {
    std::vector<Frame> joined;
    for (const Frame& frame : frames) {
        if (frame.kind == Frame::Kind::Ignored && !joined.empty() &&
            joined.back().kind == Frame::Kind::Ignored)
            joined.back().text += frame.text;
        else
            joined.push_back(frame);
    }
    return joined;
}

std::vector<Frame> FedInPieces(std::string_view bytes, unsigned seed) {
    Framer framer;
    std::vector<Frame> frames;
    for (const std::string_view piece : fuzz::Pieces(bytes, seed))
        for (Frame& frame : framer.feed(piece))
            frames.push_back(std::move(frame));
    return Joined(frames);
}

bool Same(const std::vector<Frame>& a, const std::vector<Frame>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].text != b[i].text)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    const std::vector<Frame> whole = Joined(Framer().feed(bytes));
    for (const Frame& frame : whole)
        fuzz::Check(frame.kind != Frame::Kind::Command ||
                        frame.text.size() <= Framer::maxCommandLength,
                    "no command is longer than the framer's limit", frame.text);
    const unsigned seeds[] = {0, 1 + (size > 0 ? data[0] : 0u)};
    for (const unsigned seed : seeds)
        fuzz::Check(Same(FedInPieces(bytes, seed), whole),
                    "framing is the same however the bytes are split into reads", bytes);
    return 0;
}
