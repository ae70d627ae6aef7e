// Motion: a move command moves the position at the chosen rate until its stop.
// Expected positions are worked out from the rates: sidereal 15.041067"/s, Find 30x,
// Centre 8x, Guide 0.5x, Slew n/10 deg/s for speed-table entry n (40 as standard).

#include "EngineRig.h"

namespace mountsim::test {
namespace {

struct Jog {
    std::string rate;
    std::string move;
    std::string stop;
    double seconds;
    std::string rightAscension;
    std::string declination;
};

void PrintTo(const Jog& jog, std::ostream* out) {
    *out << jog.rate << jog.move << " for " << jog.seconds << " s";
}

class Jogging : public testing::TestWithParam<Jog> {};

TEST_P(Jogging, MoveMovesAndStopStops) {
    const Jog& jog = GetParam();
    MemoryRig rig;
    rig.send(jog.rate);
    rig.send(jog.move);
    rig.clock.advance(std::chrono::duration<double>(jog.seconds));
    EXPECT_EQ(rig.send("#:*Q#"), "1#");
    rig.send(jog.stop);
    EXPECT_EQ(rig.send("#:*Q#"), "0#");

    rig.clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(rig.send("#:GR#"), jog.rightAscension);
    EXPECT_EQ(rig.send("#:GD#"), jog.declination);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Jogging,
    testing::Values(
        // 4 deg/s for 1 s: 960 s of right ascension westward.
        Jog{"#:RS#", "#:Mw#", "#:Qw#", 1.0, "23:44:00#",
            "+00\xDF"
            "00:00#"},
        // 30 x 15.041067 x 40 = 18049.3": 1203.3 s of right ascension eastward.
        Jog{"#:RM#", "#:Me#", "#:Qe#", 40.0, "00:20:03#",
            "+00\xDF"
            "00:00#"},
        // 8 x 15.041067 x 60 = 7219.7" north.
        Jog{"#:RC#", "#:Mn#", "#:Qn#", 60.0, "00:00:00#",
            "+02\xDF"
            "00:19#"},
        // 0.5 x 15.041067 x 100 = 752.05" south.
        Jog{"#:RG#", "#:Ms#", "#:Qs#", 100.0, "00:00:00#",
            "-00\xDF"
            "12:32#"},
        // The stop of all motion ends any move.
        Jog{"#:RS#", "#:Ms#", "#:Q#", 1.0, "00:00:00#",
            "-04\xDF"
            "00:00#"}));

TEST(Motion, StopOfTheOtherDirectionLeavesTheMoveRunning) {
    MemoryRig rig;
    rig.send("#:Me#");
    rig.send("#:Qw#");
    rig.clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(rig.send("#:GR#"), "00:16:00#");
}

TEST(Motion, StopAllEndsBothAxes) {
    MemoryRig rig;
    rig.send("#:RC#");
    rig.send("#:Me#");
    rig.send("#:Mn#");
    rig.clock.advance(std::chrono::seconds(10));
    rig.send("#:Q#");
    const std::string rightAscension = rig.send("#:GR#");
    const std::string declination = rig.send("#:GD#");
    EXPECT_NE(rightAscension, "00:00:00#");
    EXPECT_NE(declination, "+00\xDF"
                           "00:00#");

    rig.clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(rig.send("#:GR#"), rightAscension);
    EXPECT_EQ(rig.send("#:GD#"), declination);
}

TEST(Motion, RateChangeTakesEffectFromItsArrival) {
    MemoryRig rig;
    rig.send("#:Me#");
    rig.clock.advance(std::chrono::seconds(1)); // 960 s at the standard top speed
    rig.send("#:RG#");
    rig.clock.advance(std::chrono::seconds(10)); // 5.01 s more at guide rate
    EXPECT_EQ(rig.send("#:GR#"), "00:16:05#");
}

TEST(Motion, TopSpeedEntrySetsTheSlewRate) {
    MemoryRig rig;
    rig.send("#:&HSR10#"); // 1 deg/s
    rig.send("#:Mw#");
    rig.clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(rig.send("#:GR#"), "23:56:00#");
}

TEST(Motion, DeclinationStopsAtThePole) {
    MemoryRig rig;
    rig.send("#:Mn#");
    rig.clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(rig.send("#:GD#"), "+90\xDF"
                                 "00:00#");
}

TEST(Motion, RightAscensionDriftsOnlyWithTheDriveStopped) {
    MemoryRig rig;
    rig.clock.advance(std::chrono::hours(1));
    EXPECT_EQ(rig.send("#:GR#"), "00:00:00#");

    rig.send("#:/SS0#");
    rig.clock.advance(std::chrono::hours(1)); // one hour is 1 h 0 m 9.86 s of sidereal time
    EXPECT_EQ(rig.send("#:GR#"), "01:00:09#");
}

TEST(Motion, PulseCountersFollowTheAxisTurn) {
    MemoryRig rig;
    rig.send("#:/SS0#"); // drive stopped: only the jog turns the RA axis
    rig.send("#:Mn#");
    rig.send("#:Me#");
    rig.clock.advance(std::chrono::seconds(1));
    rig.send("#:Q#");
    EXPECT_EQ(rig.send("#:/XD#"), "+00014400#");
    EXPECT_EQ(rig.send("#:/XR#"), "-00014400#");

    rig.send("#:/SS1#"); // the drive turns it westward at the sidereal rate
    rig.clock.advance(std::chrono::seconds(100));
    EXPECT_EQ(rig.send("#:/XR#"), "-00012896#");
}

TEST(Motion, HomeReturnsToTheStartPosition) {
    MemoryRig rig;
    rig.send("#:Mn#");
    rig.send("#:Mw#");
    rig.clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(rig.send("#:*I#"), "1");
    rig.clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(rig.send("#:*A#"), "00:00:00 +00\xDF"
                                 "00:00#");
    EXPECT_EQ(rig.send("#:/XD#"), "+00000000#");
}

} // namespace
} // namespace mountsim::test
