// The controller's clock and ":GS#" against published sidereal times: Meeus, Astronomical
// Algorithms, examples 12.a (1987-04-10 0h UT: GMST 13h10m46.3668s) and 12.b
// (1987-04-10 19h21m UT: GMST 8h34m57.0896s), and J2000.0 (2000-01-01 12h UT: 18h41m50.548s).

#include "EngineRig.h"

namespace mountsim::test {
namespace {

struct Instant {
    std::string offset;    // local time minus universal time
    std::string longitude; // east
    std::string date;      // local
    std::string time;      // local
    std::string sidereal;  // expected local sidereal time
};

void PrintTo(const Instant& at, std::ostream* out) {
    *out << at.date << " " << at.time << " at " << at.longitude << " offset " << at.offset;
}

class SiderealTime : public testing::TestWithParam<Instant> {};

TEST_P(SiderealTime, MatchesThePublishedValueToTheSecond) {
    const Instant& at = GetParam();
    MemoryRig rig;
    ASSERT_EQ(rig.send(":&SG" + at.offset + "#"), "1");
    ASSERT_EQ(rig.send(":&Sg" + at.longitude + "#"), "1");
    ASSERT_EQ(rig.send(":SC" + at.date + "#"), "1");
    ASSERT_EQ(rig.send(":SL" + at.time + "#"), "1");
    EXPECT_EQ(rig.send("#:GS#"), at.sidereal + "#");
}

INSTANTIATE_TEST_SUITE_P(
    Published, SiderealTime,
    testing::Values(
        Instant{"+00.0", "000*00", "04/10/87", "00:00:00", "13:10:46"},
        Instant{"+00.0", "000*00", "04/10/87", "19:21:00", "08:34:57"},
        Instant{"+00.0", "000*00", "01/01/00", "12:00:00", "18:41:50"},
        // The same instant as 12.b seen from Japan (135 E, +9 h): 9 h later in sidereal time.
        Instant{"+09.0", "135*00", "04/11/87", "04:21:00", "17:34:57"},
        // ... and from 75 W, written 360 - 75 = 285, offset -5 h: 5 h earlier.
        Instant{"-05.0", "285*00", "04/10/87", "14:21:00", "03:34:57"}));

TEST(SiderealTime, RunsWithTheClock) {
    MemoryRig rig;
    rig.send(":&SG+00.0#");
    rig.send(":&Sg000*00#");
    rig.send(":SC04/10/87#");
    rig.send(":SL19:21:00#");
    // One hour of universal time is 1 h 0 m 9.8565 s of sidereal time.
    rig.clock.advance(std::chrono::hours(1));
    EXPECT_EQ(rig.send("#:GS#"), "09:35:06#");
}

TEST(SiteClock, TimeRunsAndTheDateRollsOver) {
    MemoryRig rig;
    rig.send(":SC12/31/08#");
    rig.send(":SL23:59:50#");
    rig.clock.advance(std::chrono::seconds(20));
    EXPECT_EQ(rig.send("#:GL#"), "00:00:10#");
    EXPECT_EQ(rig.send("#:GC#"), "01/01/09#");
}

TEST(SiteClock, ChangingTheOffsetKeepsTheLocalTime) {
    MemoryRig rig;
    rig.send(":SL10:00:00#");
    rig.send(":&SG-08.0#");
    EXPECT_EQ(rig.send("#:GL#"), "10:00:00#");
}

} // namespace
} // namespace mountsim::test
