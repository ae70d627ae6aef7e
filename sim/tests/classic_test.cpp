// The commands and forms of planetarium programs' LX200 drivers: set commands with a blank or
// colons in them, firmware and horizon queries, pulse guiding, park, the four sites, the
// tracking frequency, the alignment mode and land, the elevation limits.

#include "EngineRig.h"
#include "build_info.h"

#include <cmath>
#include <cstdio>
#include <regex>

namespace mountsim::test {
namespace {

struct Form {
    std::string set;    // as a driver sends it
    std::string answer; // to the set
    std::string query;
    std::string value; // the query's answer afterwards (native dialect)
};

void PrintTo(const Form& form, std::ostream* out) {
    *out << form.set;
}

class SetForm : public testing::TestWithParam<Form> {};

TEST_P(SetForm, IsAnsweredAndTakesEffect) {
    MemoryRig rig;
    EXPECT_EQ(rig.send(GetParam().set), GetParam().answer);
    EXPECT_EQ(rig.send(GetParam().query), GetParam().value);
}

const std::string unchanged;

INSTANTIATE_TEST_SUITE_P(Blank, SetForm,
                         testing::Values(Form{":St +040*45#", "1", "#:Gt#", "+40*45#"},
                                         Form{":Sg 074*30#", "1", "#:Gg#", "285*30#"},
                                         Form{":SG +05#", "1", "#:GG#", "-05.0#"},
                                         Form{":Sr 00:44:14#", "1", "#:Gr#", "00:44:14#"},
                                         Form{":Sd +41\xDF"
                                              "16:09#",
                                              "1", "#:Gd#",
                                              "+41\xDF"
                                              "16:09#"},
                                         Form{":SL 20:15:00#", "1", "#:GL#", "20:15:00#"},
                                         Form{":ST 060.0#", "1", "#:GT#", "60.0#"},
                                         // A site name keeps its blanks: they are part of the name.
                                         Form{":SM Home#", "1", "#:GM#", " Home#"}));

INSTANTIATE_TEST_SUITE_P(
    Colons, SetForm,
    testing::Values(Form{":Sg074:30#", "1", "#:Gg#", "285*30#"},
                    Form{":Sg074:30:00.00#", "1", "#:Gg#", "285*30#"},
                    Form{":Sg+074*30:40#", "1", "#:Gg#", "285*29#"}, // seconds rounded
                    Form{":St+40:45:00.00#", "1", "#:Gt#", "+40*45#"},
                    Form{":St-33*52:30#", "1", "#:Gt#", "-33*53#"},
                    Form{":SG+05:00#", "1", "#:GG#", "-05.0#"},
                    Form{":SG-05:30#", "1", "#:GG#", "+05.5#"},
                    Form{":SG+05:45#", "0", "#:GG#", "+09.0#"}, // not in tenths of an hour
                    Form{":SG005:00#", "1", "#:GG#", "-05.0#"}, // hours as "%03d"
                    Form{":SG-05:00#", "1", "#:GG#", "+05.0#"},
                    Form{":SG0005:00#", "0", "#:GG#", "+09.0#"},
                    Form{":Sr05:30:00.50#", "1", "#:Gr#", "05:30:00#"},
                    Form{":Sd-20:15:00#", "1", "#:Gd#",
                         "-20\xDF"
                         "15:00#"},
                    Form{":Sd+90*00:00.1#", "0", "#:Gd#",
                         "+00\xDF"
                         "00:00#"}));

// The lower limit is what a GOTO must clear (site_test.cpp); the upper one is only kept.
INSTANTIATE_TEST_SUITE_P(
    ElevationLimits, SetForm,
    testing::Values(Form{":So10*#", "1", "#:Go#", "10*#"}, Form{":So05#", "1", "#:Go#", "05*#"},
                    Form{":So-5*#", "1", "#:Go#", "-05*#"}, Form{":So 15*#", "1", "#:Go#", "15*#"},
                    Form{":So91*#", "0", "#:Go#", "00*#"}, Form{":So*#", "0", "#:Go#", "00*#"},
                    Form{":Sh85#", "1", "#:Gh#", "85*#"}, Form{":Sh00#", "1", "#:Gh#", "00*#"},
                    Form{":Sh100#", "0", "#:Gh#", "90*#"}));

INSTANTIATE_TEST_SUITE_P(TrackingFrequency, SetForm,
                         testing::Values(Form{":ST60.0#", "1", "#:GT#", "60.0#"},
                                         Form{":ST60.16427#", "1", "#:GT#", "60.1#"},
                                         Form{":ST57.9#", "1", "#:GT#", "57.9#"},
                                         Form{":ST50.0#", "0", "#:GT#", "60.1#"},
                                         Form{":ST60.#", "0", "#:GT#", "60.1#"}));

struct Sky {
    std::string name;
    int hoursEast; // right ascension minus local sidereal time
    std::string declination;
    double altitude; // degrees
    double azimuth;  // degrees from north through east
};

void PrintTo(const Sky& sky, std::ostream* out) {
    *out << sky.name;
}

class Horizon : public testing::TestWithParam<Sky> {};

// From the standard site (35 N) at the rig's clock: the local sidereal time there is 08:54:02.
TEST_P(Horizon, AltitudeAndAzimuthFollowThePosition) {
    MemoryRig rig;
    ASSERT_EQ(rig.send("#:GS#"), "08:54:02#");
    char rightAscension[16];
    std::snprintf(rightAscension, sizeof rightAscension, ":Sr%02d:54:02#",
                  (8 + GetParam().hoursEast + 24) % 24);
    ASSERT_EQ(rig.send(rightAscension), "1");
    ASSERT_EQ(rig.send(":Sd" + GetParam().declination + "#"), "1");
    ASSERT_EQ(rig.send("#:CM#"), "0#");
    // The sidereal time's fraction of a second moves them by less than 15".
    EXPECT_NEAR(arcSecondsOf(rig.send("#:GA#")), GetParam().altitude * 3600, 20);
    const double azimuth = arcSecondsOf(rig.send("#:GZ#"));
    EXPECT_NEAR(std::remainder(azimuth - GetParam().azimuth * 3600, 360 * 3600.0), 0, 20);
}

INSTANTIATE_TEST_SUITE_P(Positions, Horizon,
                         testing::Values(Sky{"onTheMeridian", 0, "+00*00", 55, 180},
                                         Sky{"risingEast", 6, "+00*00", 0, 90},
                                         Sky{"settingWest", -6, "+00*00", 0, 270},
                                         Sky{"belowThePole", 12, "+60*00", 5, 0},
                                         Sky{"belowTheHorizon", 12, "+00*00", -55, 0}));

TEST(Horizon, ShortFormAfterPrecisionToggle) {
    MemoryRig rig;
    ASSERT_EQ(rig.send(":Sr08:54:02#"), "1");
    ASSERT_EQ(rig.send("#:CM#"), "0#");
    rig.send("#:U#");
    EXPECT_EQ(rig.send("#:GA#"), "+54\xDF"
                                 "59#"); // 54 59' 5x": truncated
    EXPECT_EQ(rig.send("#:GZ#").size(), 7u);
}

TEST(TrackingFrequency, RatesSelectTheirFrequencyAndCustomTheLastSet) {
    MemoryRig rig;
    const std::pair<const char*, const char*> steps[] = {{"#:TS#", "60.0#"},
                                                         {"#:TL#", "58.7#"},
                                                         {":ST59.5#", "59.5#"},
                                                         {"#:TQ#", "60.1#"},
                                                         {"#:TM#", "59.5#"}};
    for (const auto& [command, frequency] : steps) {
        EXPECT_EQ(rig.send(command), command[1] == 'S' ? "1" : "") << command;
        EXPECT_EQ(rig.send("#:GT#"), frequency) << command;
    }
}

// ":TM#" before any ":ST" tracks at the sidereal rate.
TEST(TrackingFrequency, CustomIsSiderealUntilSet) {
    MemoryRig rig;
    rig.send("#:TS#");
    rig.send("#:TM#");
    EXPECT_EQ(rig.send("#:GT#"), "60.1#");
}

// At the solar rate the drive falls behind the stars by 1/366 of their turn: 4 minutes a day.
TEST(TrackingFrequency, DrivesTheAxis) {
    MemoryRig rig;
    rig.send("#:TS#");
    rig.clock.advance(std::chrono::hours(6));
    EXPECT_EQ(rig.send("#:GR#"), "00:00:59#");
}

TEST(Firmware, AnswersTheBuild) {
    MemoryRig rig;
    EXPECT_EQ(rig.send("#:GVD#"), buildDate() + "#");
    EXPECT_EQ(rig.send("#:GVT#"), buildTime() + "#");
    EXPECT_EQ(rig.send("#:GVF#"), "MOUNTSIM V1.0#");
    EXPECT_TRUE(std::regex_match(buildDate(), std::regex("[A-Z][a-z][a-z] \\d\\d \\d{4}")))
        << buildDate();
    EXPECT_TRUE(std::regex_match(buildTime(), std::regex("\\d\\d:\\d\\d:\\d\\d"))) << buildTime();
}

struct Pulse {
    std::string command;
    std::string counter; // the axis's pulse counter query
    std::string after;   // its answer 3 s later: tracking adds 15 a second westward
};

void PrintTo(const Pulse& pulse, std::ostream* out) {
    *out << pulse.command;
}

class PulseGuide : public testing::TestWithParam<Pulse> {};

// Two seconds at the guide rate (7.5" a second), then the axis stops on its own.
TEST_P(PulseGuide, MovesTheAxisForItsTimeThenStops) {
    MemoryRig rig;
    EXPECT_EQ(rig.send(GetParam().command), "");
    EXPECT_EQ(rig.send("#:*Q#"), "1#");
    rig.clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(rig.send("#:*Q#"), "1#");
    rig.clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(rig.send(GetParam().counter), GetParam().after);
    EXPECT_EQ(rig.send("#:*Q#"), "0#");
}

INSTANTIATE_TEST_SUITE_P(Directions, PulseGuide,
                         testing::Values(Pulse{"#:Mgn2000#", "#:/XD#", "+00000015#"},
                                         Pulse{":Mgs2000#", "#:/XD#", "-00000015#"},
                                         Pulse{":Mge2000#", "#:/XR#", "+00000030#"},
                                         Pulse{":Mgw2000#", "#:/XR#", "+00000060#"}));

TEST(PulseGuide, AStopOrAMoveOfTheAxisEndsIt) {
    MemoryRig rig;
    rig.send(":Mgn9999#");
    rig.send(":Mge9999#");
    rig.clock.advance(std::chrono::seconds(2));
    rig.send("#:Qn#"); // ends the northward pulse, not the eastward one
    EXPECT_EQ(rig.send("#:/XD#"), "+00000015#");
    EXPECT_EQ(rig.send("#:*Q#"), "1#");
    rig.send("#:Q#");
    EXPECT_EQ(rig.send("#:*Q#"), "0#");
}

TEST(PulseGuide, MalformedIsUnknown) {
    MemoryRig rig;
    for (const std::string_view command : {"Mgx100", "Mgn", "Mgn12345", "Mgn1a"}) {
        EXPECT_FALSE(rig.controller.handle(command).has_value()) << command;
    }
    EXPECT_EQ(rig.send("#:*Q#"), "0#");
}

// Park: a slew to the pole on the meridian, then the drive stops and stays stopped.
class Park : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Park, SlewsStopsTrackingAndEndsOnAMoveOrUnpark) {
    MemoryRig rig;
    rig.send("#:&HSR50#"); // 5 degrees a second: 134 degrees to the meridian, 90 to the pole
    rig.send("#:&HSD50#");
    EXPECT_EQ(rig.send("#:hP#"), "");
    EXPECT_EQ(rig.send("#:D#"), "\x7F#");
    rig.clock.advance(std::chrono::seconds(40));
    EXPECT_EQ(rig.send("#:D#"), "#");
    EXPECT_EQ(rig.send("#:GD#"), "+90\xDF"
                                 "00:00#");
    EXPECT_EQ(rig.send("#:GT#"), "00.0#");
    const std::string counter = rig.send("#:/XR#");
    rig.clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(rig.send("#:/XR#"), counter) << "the drive runs while parked";

    for (const std::string& command : GetParam()) {
        rig.send(command);
    }
    EXPECT_EQ(rig.send("#:GT#"), "60.1#");
    rig.send("#:Q#");
    rig.clock.advance(std::chrono::seconds(10));
    EXPECT_NE(rig.send("#:/XR#"), counter) << "the drive did not start again";
}

using Commands = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(Unpark, Park,
                         testing::Values(Commands{"#:hW#"}, Commands{"#:I#"}, Commands{"#:Mn#"},
                                         Commands{":Mgs0100#"},
                                         Commands{":Sr09:00:00#", ":Sd+40*00#", "#:MS#"}));

// ":I#" starts the telescope afresh, as at power-on: whatever moved stops.
TEST(Initialise, StopsEveryMotion) {
    MemoryRig rig;
    for (const std::string_view motion : {"#:Mn#", ":Mge9000#", "#:hP#"}) {
        rig.send(motion);
        EXPECT_EQ(rig.send("#:*Q#"), "1#") << motion;
        EXPECT_EQ(rig.send("#:I#"), "");
        EXPECT_EQ(rig.send("#:*Q#"), "0#") << motion;
    }
}

// Land mode points at the landscape: the drive stands until a sky mode is chosen again.
class Land : public testing::TestWithParam<std::string> {};

TEST_P(Land, StopsTheDriveUntilASkyModeIsChosen) {
    MemoryRig rig;
    EXPECT_EQ(rig.send("#:AL#"), "");
    EXPECT_EQ(rig.send("#:GT#"), "00.0#");
    const std::string counter = rig.send("#:/XR#");
    rig.clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(rig.send("#:/XR#"), counter) << "the drive runs in land mode";
    rig.send("#:Mn#"); // a move of its own does not bring tracking back
    rig.send("#:Q#");
    EXPECT_EQ(rig.send("#:GT#"), "00.0#");

    EXPECT_EQ(rig.send(GetParam()), "");
    EXPECT_EQ(rig.send("#:GT#"), "60.1#");
    rig.clock.advance(std::chrono::seconds(10));
    EXPECT_NE(rig.send("#:/XR#"), counter) << "the drive did not start again";
}

INSTANTIATE_TEST_SUITE_P(SkyModes, Land, testing::Values("#:AP#", "#:AA#", "#:I#"));

TEST(Sites, SelectingASiteBringsItsCoordinatesKeptAcrossARestart) {
    MemoryStore store;
    {
        Rig rig(store);
        ASSERT_EQ(rig.send(":St+51*28#"), "1");
        ASSERT_EQ(rig.send(":Sg000*05#"), "1");
        EXPECT_EQ(rig.send("#:W2#"), "");
        EXPECT_EQ(rig.send("#:Gt#"), "+35*00#");
        ASSERT_EQ(rig.send(":St-33*52#"), "1");
        EXPECT_EQ(rig.send("#:W1#"), "");
        EXPECT_EQ(rig.send("#:Gt#"), "+51*28#");
        EXPECT_EQ(rig.send("#:Gg#"), "359*55#");
        EXPECT_EQ(rig.send("#:GM#"), "Site 1#");
        EXPECT_EQ(rig.send("#:W3#"), "");
        ASSERT_EQ(rig.send("#:/NEW#"), "1");
    }
    Rig restarted(store);
    EXPECT_EQ(restarted.send("#:Gt#"), "+35*00#"); // site 3, as saved
    restarted.send("#:W2#");
    EXPECT_EQ(restarted.send("#:Gt#"), "-33*52#");
    restarted.send("#:W1#");
    EXPECT_EQ(restarted.send("#:Gt#"), "+51*28#");
    EXPECT_FALSE(restarted.controller.handle("W5").has_value());
}

TEST(Alignment, ModeCommandsChangeTheAnswerToTheAlignmentQuery) {
    MemoryRig rig;
    EXPECT_EQ(rig.controller.alignment(), "P");
    for (const auto& [command, mode] : {std::pair{"#:AA#", "A"}, {"#:AL#", "L"}, {"#:AP#", "P"}}) {
        EXPECT_EQ(rig.send(command), "");
        EXPECT_EQ(rig.controller.alignment(), mode);
    }
}

// Both planetarium programs read the sync answer: up to its "#", or its first byte "0".
TEST(Sync, AnswerIsAStatusByteAndAnEndMarkInBothDialects) {
    for (const Dialect dialect : {Dialect::Native, Dialect::Classic}) {
        MemoryRig rig(dialect);
        EXPECT_EQ(rig.send("#:CM#"), "0#");
    }
}

} // namespace
} // namespace mountsim::test
