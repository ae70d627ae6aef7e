// Cutting the byte stream into command texts.

#include "framer.h"

#include <gtest/gtest.h>

namespace mountsim {
namespace {

using namespace std::string_literals;

// Feeds raw bytes to a Framer and compares what it cuts out of them. Framing looks at the commands
// alone, by way of commandsOf; Reporting looks at every frame in order, including the alignment
// query and ignored bytes. A Framer holds an unfinished command between calls of feed, so each
// test starts with a new one, and some split a command over several calls. The hard case
// throughout is the colon, which can start a command or belong to a value.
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
    EXPECT_EQ(commandsOf(framer.feed(GetParam().bytes)), GetParam().commands);
}

// One character over the limit, which counts the text between the colon and the end mark.
const std::string overlong = ":" + std::string(Framer::maxCommandLength + 1, 'A') + "#";
// "&U01=" takes 5 characters, so 5 + (maxCommandLength - 5) fills the limit exactly.
const std::string longest = ":&U01=" + std::string(Framer::maxCommandLength - 5, 'B') + "#";

// In a set value such as ":Sg074:30#" a colon followed by a digit belongs to the value; followed
// by a letter or "&" it starts a new command and the unfinished one is lost. Site names and
// queries get no such allowance: ":SMa:1#" yields "1" although a digit follows. Streams with a
// zero byte need the s suffix, as a plain literal would end at that byte when made into a string.
INSTANTIATE_TEST_SUITE_P(
    Streams, Framing,
    testing::Values(Stream{"with lead-in", "#:GR#", {"GR"}},
                    Stream{"without lead-in", ":&Sg135*00#", {"&Sg135*00"}},
                    Stream{"back to back", "#:GR##:GD#:St+35*00#", {"GR", "GD", "St+35*00"}},
                    Stream{"noise between", "\x00\xFFxyz#:GR#\x80\x7F##abc:GD#"s, {"GR", "GD"}},
                    Stream{"noise inside", ":G\x00R#"s, {"G\x00R"s}},
                    Stream{"lost end mark", ":GR:GD#", {"GD"}},
                    Stream{"time holds colons", ":SL12:00:00#", {"SL12:00:00"}},
                    Stream{"target holds colons",
                           ":Sr05:30:00#:Sd-20*15:00#:Sr05:30.5#",
                           {"Sr05:30:00", "Sd-20*15:00", "Sr05:30.5"}},
                    Stream{"object data holds colons",
                           "#:&U01=12:30:40 +08:09:15 abc#",
                           {"&U01=12:30:40 +08:09:15 abc"}},
                    Stream{"set values hold colons",
                           ":Sg074:30#:SG+05:00#:Br00:00:00#:St+40:45:00.00#",
                           {"Sg074:30", "SG+05:00", "Br00:00:00", "St+40:45:00.00"}},
                    Stream{"colon and a code after a set value", ":St+35*00:GR#", {"GR"}},
                    Stream{
                        "tool's site set without end mark", ":&Sg135*00:&SG+09.0#", {"&SG+09.0"}},
                    Stream{"colon in a site name restarts", ":SMa:1#", {"1"}},
                    Stream{"colon in a query restarts", ":GR:12#", {"12"}},
                    Stream{"no end mark", ":&Sg135*30", {}},
                    Stream{"overlong dropped", overlong + "#:GR#", {"GR"}},
                    Stream{"longest kept", longest, {longest.substr(1, longest.size() - 2)}}));

TEST(Framing, CommandMayArriveInPieces) {
    Framer framer;
    EXPECT_TRUE(framer.feed("#:G").empty());
    EXPECT_TRUE(framer.feed("R").empty());
    // The "#" ends the waiting "GR", and ":G" is already the start of the next command, which the
    // following call completes.
    EXPECT_EQ(commandsOf(framer.feed("#:G")), std::vector<std::string>{"GR"});
    EXPECT_EQ(commandsOf(framer.feed("D#")), std::vector<std::string>{"GD"});
}

TEST(Framing, ColonInASetValueWaitsForTheNextByte) {
    Framer framer;
    // What the colon means depends on the byte after it, so nothing can be decided yet. The "3"
    // then continues the value, while in the second half the "G" drops "SL12" and starts "GR".
    EXPECT_TRUE(framer.feed(":Sg074:").empty());
    EXPECT_EQ(commandsOf(framer.feed("30#")), std::vector<std::string>{"Sg074:30"});
    EXPECT_TRUE(framer.feed(":SL12:").empty());
    EXPECT_EQ(commandsOf(framer.feed("GR#")), std::vector<std::string>{"GR"});
}

// Everything found in a stream, as "kind:text" for easy reading of a failure.
std::vector<std::string> described(const std::vector<Frame>& frames) {
    std::vector<std::string> texts;
    for (const Frame& frame : frames) {
        switch (frame.kind) {
        case Frame::Kind::Command:
            texts.push_back("command:" + frame.text);
            break;
        case Frame::Kind::AlignmentQuery:
            texts.push_back("alignment");
            break;
        case Frame::Kind::Ignored:
            texts.push_back("ignored:" + frame.text);
            break;
        }
    }
    return texts;
}

struct Reported {
    std::string name;
    std::string bytes;
    std::vector<std::string> frames;
};

void PrintTo(const Reported& reported, std::ostream* out) {
    *out << reported.name;
}

class Reporting : public testing::TestWithParam<Reported> {};

// Nothing a client sends vanishes unseen: a byte is a command, the alignment query, a lead-in
// "#", or it is reported as ignored.
TEST_P(Reporting, ReportsTheAlignmentQueryAndEveryIgnoredByte) {
    Framer framer;
    EXPECT_EQ(described(framer.feed(GetParam().bytes)), GetParam().frames);
}

// Neighbouring ignored bytes come out as one frame. In "ignored::GR" the first colon is the
// separator added by described, the second is the one that opened the lost command. The overlong
// command is reported with its opening colon but without the "#". The byte 0x06 is the alignment
// query only between commands.
INSTANTIATE_TEST_SUITE_P(
    Streams, Reporting,
    testing::Values(
        Reported{"alignment query alone", "\x06", {"alignment"}},
        Reported{"alignment query then a command",
                 "\x06:GR#\x06",
                 {"alignment", "command:GR", "alignment"}},
        Reported{"0x06 inside a command is part of it", ":G\x06R#", {"command:G\x06R"}},
        Reported{"lead-ins are not ignored bytes", "##:GR##", {"command:GR"}},
        Reported{"stray bytes before and after",
                 "ab:GR#\xFF\x00"s,
                 {"ignored:ab", "command:GR", "ignored:\xFF\x00"s}},
        Reported{"start cut off by a new colon", ":GR:GD#", {"ignored::GR", "command:GD"}},
        Reported{"set value cut off by a new command",
                 ":St+35*00:GD#",
                 {"ignored::St+35*00", "command:GD"}},
        Reported{"overlong", overlong, {"ignored:" + overlong.substr(0, overlong.size() - 1)}}));

} // namespace
} // namespace mountsim
