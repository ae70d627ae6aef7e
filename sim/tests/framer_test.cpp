// Cutting the byte stream into command texts.

#include "framer.h"

#include <gtest/gtest.h>

namespace mountsim {
namespace {

using namespace std::string_literals;

struct Stream {
    std::string name;
    std::string bytes;
    std::vector<std::string> commands;
};

void PrintTo(const Stream& stream, std::ostream* out) {
    *out << stream.name;
}

class Framing : public testing::TestWithParam<Stream> {};

TEST_P(Framing, FindsTheCommands) {
    Framer framer;
    EXPECT_EQ(framer.feed(GetParam().bytes), GetParam().commands);
}

const std::string overlong = ":" + std::string(Framer::maxCommandLength + 1, 'A') + "#";
const std::string longest = ":&U01=" + std::string(Framer::maxCommandLength - 5, 'B') + "#";

INSTANTIATE_TEST_SUITE_P(
    Streams, Framing,
    testing::Values(Stream{"with lead-in", "#:GR#", {"GR"}},
                    Stream{"without lead-in", ":&Sg135*00#", {"&Sg135*00"}},
                    Stream{"back to back", "#:GR##:GD#:St+35*00#", {"GR", "GD", "St+35*00"}},
                    Stream{"noise between", "\x00\xFFxyz#:GR#\x80\x7F##abc:GD#"s, {"GR", "GD"}},
                    Stream{"noise inside", ":G\x00R#"s, {"G\x00R"s}},
                    Stream{"lost end mark", ":GR:GD#", {"GD"}},
                    Stream{"time holds colons", ":SL12:00:00#", {"SL12:00:00"}},
                    Stream{"object data holds colons",
                           "#:&U01=12:30:40 +08:09:15 abc#",
                           {"&U01=12:30:40 +08:09:15 abc"}},
                    Stream{"no end mark", ":&Sg135*30", {}},
                    Stream{"overlong dropped", overlong + "#:GR#", {"GR"}},
                    Stream{"longest kept", longest, {longest.substr(1, longest.size() - 2)}}));

TEST(Framing, CommandMayArriveInPieces) {
    Framer framer;
    EXPECT_TRUE(framer.feed("#:G").empty());
    EXPECT_TRUE(framer.feed("R").empty());
    EXPECT_EQ(framer.feed("#:G"), std::vector<std::string>{"GR"});
    EXPECT_EQ(framer.feed("D#"), std::vector<std::string>{"GD"});
}

} // namespace
} // namespace mountsim
