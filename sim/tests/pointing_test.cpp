// Target, GOTO and sync as planetarium programs use them: ":Sr"/":Sd" set the target, ":MS#"
// slews to it at each axis' top speed (entry n of the speed table: n/10 degree per second),
// ":CM#" takes it as the position, ":D#" tells whether a slew runs, ":U#" switches the
// precision of the position texts. Positions near the pole keep the targets above the
// horizon whatever the clock says (the site is at +35). Then where it may point: a target set
// by altitude and azimuth, the GOTO refused below the horizon or the lower limit, what the
// trace hears of a refusal, and the site as people read it.

#include "EngineRig.h"
#include "settings.h"

#include <cmath>

namespace mountsim::test {
namespace {

using std::chrono::seconds;

const std::string slewing = "\x7F#";
const std::string notSlewing = "#";

// Points the mount at a position by syncing on it.
void syncOn(Rig& rig, const std::string& rightAscension, const std::string& declination) {
    ASSERT_EQ(rig.send(":Sr" + rightAscension + "#"), "1");
    ASSERT_EQ(rig.send(":Sd" + declination + "#"), "1");
    ASSERT_EQ(rig.send(":CM#"), "0#");
}

TEST(Goto, BothAxesRunAtTheirTopSpeedAcrossMidnightAndStopOnTarget) {
    MemoryRig rig;
    ASSERT_EQ(rig.send("#:&HSR10#"), "1"); // 1 degree per second
    ASSERT_EQ(rig.send("#:&HSD20#"), "1"); // 2 degrees per second
    syncOn(rig, "23:50:00", "+60*00:00");
    ASSERT_EQ(rig.send(":Sr00:10:00#"), "1");  // 5 degrees east, the short way over 0h
    ASSERT_EQ(rig.send(":Sd+80*00:00#"), "1"); // 20 degrees north
    ASSERT_EQ(rig.send(":MS#"), "0");

    rig.clock.advance(seconds(2));
    EXPECT_EQ(rig.send(":D#"), slewing);
    EXPECT_EQ(rig.send("#:*Q#"), "1#");
    EXPECT_EQ(rig.send("#:GR#"), "23:58:00#");
    EXPECT_EQ(rig.send("#:GD#"), "+64\xDF"
                                 "00:00#");

    rig.clock.advance(seconds(4)); // right ascension arrived after 5 s
    EXPECT_EQ(rig.send("#:GR#"), "00:10:00#");
    EXPECT_EQ(rig.send("#:GD#"), "+72\xDF"
                                 "00:00#");
    EXPECT_EQ(rig.send(":D#"), slewing);

    rig.clock.advance(seconds(4)); // declination arrived after 10 s
    EXPECT_EQ(rig.send(":D#"), notSlewing);
    EXPECT_EQ(rig.send("#:*Q#"), "0#");
    rig.clock.advance(seconds(60)); // and it tracks there
    EXPECT_EQ(rig.send("#:*A#"), "00:10:00 +80\xDF"
                                 "00:00#");
    // The counters turned with the axes: Dec 20 degrees north, RA 5 degrees east against
    // 70 s of westward tracking.
    EXPECT_EQ(rig.send("#:/XD#"), "+00072000#");
    EXPECT_EQ(rig.send("#:/XR#"), "-00016947#");
}

TEST(Goto, TheWestwardWayAndTheTargetReadBack) {
    MemoryRig rig;
    syncOn(rig, "01:00:00", "+70*00");
    ASSERT_EQ(rig.send(":Sr22:00:00#"), "1"); // 45 degrees west, the short way
    ASSERT_EQ(rig.send(":Sd+70*00#"), "1");
    EXPECT_EQ(rig.send("#:Gr#"), "22:00:00#");
    EXPECT_EQ(rig.send("#:Gd#"), "+70\xDF"
                                 "00:00#");
    ASSERT_EQ(rig.send(":MS#"), "0");
    rig.clock.advance(seconds(5)); // 20 degrees at the standard 4 degrees per second
    EXPECT_EQ(rig.send("#:GR#"), "23:40:00#");
    rig.clock.advance(seconds(10));
    EXPECT_EQ(rig.send("#:GR#"), "22:00:00#");
    EXPECT_EQ(rig.send(":D#"), notSlewing);
}

// The site is at +35: the sidereal time decides which half of the sky is up.
TEST(Goto, RefusesATargetBelowTheHorizonAndStaysPut) {
    MemoryRig rig;
    const std::string sidereal = rig.send("#:GS#"); // the meridian's right ascension
    syncOn(rig, "12:00:00", "+80*00:00");
    const std::string before = rig.send("#:*A#");

    const int hour = std::stoi(sidereal.substr(0, 2));
    const auto hours = [](int h) { return (h < 10 ? "0" : "") + std::to_string(h); };
    // On the meridian the equator stands 55 degrees high; twelve hours away 55 below.
    ASSERT_EQ(rig.send(":Sr" + hours((hour + 12) % 24) + sidereal.substr(2, 6) + "#"), "1");
    ASSERT_EQ(rig.send(":Sd+00*00:00#"), "1");
    EXPECT_EQ(rig.send(":MS#"), "1Object Below Horizon#");
    ASSERT_EQ(rig.send(":Sd-60*00#"), "1"); // never rises at +35
    EXPECT_EQ(rig.send(":MS#"), "1Object Below Horizon#");
    rig.clock.advance(seconds(30));
    EXPECT_EQ(rig.send(":D#"), notSlewing);
    EXPECT_EQ(rig.send("#:*A#"), before);

    ASSERT_EQ(rig.send(":Sr" + sidereal.substr(0, 8) + "#"), "1");
    ASSERT_EQ(rig.send(":Sd+00*00:00#"), "1");
    EXPECT_EQ(rig.send(":MS#"), "0");
}

TEST(Sync, TakesTheTargetAsThePositionWithoutTurningTheAxes) {
    MemoryRig rig;
    ASSERT_EQ(rig.send("#:/SS0#"), "1"); // no tracking: the counters stand still
    syncOn(rig, "05:34:32", "+22*00:52");
    EXPECT_EQ(rig.send("#:*A#"), "05:34:32 +22\xDF"
                                 "00:52#");
    EXPECT_EQ(rig.send("#:/XR#"), "+00000000#");
    EXPECT_EQ(rig.send("#:/XD#"), "+00000000#");
}

// Whatever stops or moves the mount ends a slew; the position stays where the stop found it.
class SlewEndedBy : public testing::TestWithParam<std::string> {};

TEST_P(SlewEndedBy, TheCommand) {
    MemoryRig rig;
    syncOn(rig, "00:00:00", "+60*00:00");
    ASSERT_EQ(rig.send(":Sr02:00:00#"), "1");
    ASSERT_EQ(rig.send(":Sd+80*00:00#"), "1");
    ASSERT_EQ(rig.send(":MS#"), "0");
    rig.clock.advance(seconds(2)); // 8 degrees of the way
    rig.send(GetParam());
    EXPECT_EQ(rig.send(":D#"), notSlewing);
    EXPECT_EQ(rig.send("#:GR#"), "00:32:00#");
    rig.send("#:Q#");
    rig.clock.advance(seconds(10));
    EXPECT_EQ(rig.send("#:GR#"), "00:32:00#");
    EXPECT_EQ(rig.send("#:GD#"), "+68\xDF"
                                 "00:00#");
}

INSTANTIATE_TEST_SUITE_P(StopsAndMoves, SlewEndedBy,
                         testing::Values("#:Q#", "#:Qn#", "#:Qe#", "#:*S#", "#:Mn#", "#:Mw#"));

TEST(Precision, ToggleSwitchesAllFourPositionTexts) {
    MemoryRig rig;
    syncOn(rig, "05:34:35", "-22*00:52");
    ASSERT_EQ(rig.send(":Sr12:34:56#"), "1");
    ASSERT_EQ(rig.send(":Sd+08*09:15#"), "1");

    EXPECT_EQ(rig.send("#:U#"), "");
    EXPECT_EQ(rig.send("#:GR#"), "05:34.5#");
    EXPECT_EQ(rig.send("#:GD#"), "-22\xDF"
                                 "00#");
    EXPECT_EQ(rig.send("#:Gr#"), "12:34.9#");
    EXPECT_EQ(rig.send("#:Gd#"), "+08\xDF"
                                 "09#");
    // The controller's own queries keep their form.
    EXPECT_EQ(rig.send("#:*R#"), "05:34:35#");

    EXPECT_EQ(rig.send("#:U#"), "");
    EXPECT_EQ(rig.send("#:GR#"), "05:34:35#");
    EXPECT_EQ(rig.send("#:Gd#"), "+08\xDF"
                                 "09:15#");
}

struct TargetText {
    std::string set;
    std::string answer;
    std::string readBack; // in the long form
};

void PrintTo(const TargetText& target, std::ostream* out) {
    *out << target.set;
}

class TargetSet : public testing::TestWithParam<TargetText> {};

TEST_P(TargetSet, AnswersAndReadsBack) {
    MemoryRig rig;
    EXPECT_EQ(rig.send(GetParam().set), GetParam().answer);
    const bool rightAscension = GetParam().set.starts_with(":Sr");
    EXPECT_EQ(rig.send(rightAscension ? "#:Gr#" : "#:Gd#"), GetParam().readBack);
}

INSTANTIATE_TEST_SUITE_P(Forms, TargetSet,
                         testing::Values(TargetText{":Sr23:59:59#", "1", "23:59:59#"},
                                         TargetText{":Sr05:30.5#", "1", "05:30:30#"},
                                         TargetText{":Sr24:00:00#", "0", "00:00:00#"},
                                         TargetText{":Sr05:60:00#", "0", "00:00:00#"},
                                         TargetText{":Sr5:30:00#", "0", "00:00:00#"},
                                         TargetText{":Sd-89*59:59#", "1",
                                                    "-89\xDF"
                                                    "59:59#"},
                                         TargetText{":Sd+45\xDF"
                                                    "30#",
                                                    "1",
                                                    "+45\xDF"
                                                    "30:00#"},
                                         TargetText{":Sd+90*00:00#", "1",
                                                    "+90\xDF"
                                                    "00:00#"},
                                         TargetText{":Sd+90*00:01#", "0",
                                                    "+00\xDF"
                                                    "00:00#"},
                                         TargetText{":Sd45*30:00#", "0",
                                                    "+00\xDF"
                                                    "00:00#"},
                                         TargetText{":Sd+45*30:0#", "0",
                                                    "+00\xDF"
                                                    "00:00#"}));

struct Place {
    int east; // arc-minutes
    int north;
    std::string text;
};

void PrintTo(const Place& place, std::ostream* out) {
    *out << place.text;
}

class SiteText : public testing::TestWithParam<Place> {};

TEST_P(SiteText, ReadsAsPeopleSayIt) {
    EXPECT_EQ(siteText(GetParam().east, GetParam().north), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Places, SiteText,
    testing::Values(Place{135 * 60, 35 * 60, "135°E 35°N"}, Place{141, 2932, "2°21'E 48°52'N"},
                    Place{360 * 60 - 74 * 60, 2442, "74°W 40°42'N"}, Place{0, -2050, "0°E 34°10'S"},
                    Place{180 * 60, 0, "180°E 0°N"}, Place{180 * 60 + 1, 5, "179°59'W 0°05'N"}));

struct Horizontal {
    std::string azimuth; // as :Sz takes it
    std::string altitude;
    double azimuthDegrees;
    double altitudeDegrees;
};

void PrintTo(const Horizontal& point, std::ostream* out) {
    *out << point.azimuth << " " << point.altitude;
}

class HorizontalTarget : public testing::TestWithParam<Horizontal> {};

// SkySensor2000PC's driver parks and unparks by altitude and azimuth: ":Sz", ":Sa", then ":MS#"
// or ":CM#". Synced there, the mount reads back the altitude and azimuth set.
TEST_P(HorizontalTarget, BecomesThePointThereAsTheSkyStandsNow) {
    MemoryRig rig;
    EXPECT_EQ(rig.send(":Sz" + GetParam().azimuth + "#"), "1");
    EXPECT_EQ(rig.send(":Sa" + GetParam().altitude + "#"), "1");
    EXPECT_EQ(rig.send("#:CM#"), "0#");
    EXPECT_NEAR(arcSecondsOf(rig.send("#:GA#")), GetParam().altitudeDegrees * 3600, 2);
    if (GetParam().altitudeDegrees < 89.9) {
        const double azimuth = arcSecondsOf(rig.send("#:GZ#"));
        EXPECT_NEAR(std::remainder(azimuth - GetParam().azimuthDegrees * 3600, 360 * 3600.0), 0, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Points, HorizontalTarget,
                         testing::Values(Horizontal{"180*00", "+45*00", 180, 45},
                                         Horizontal{"000*00", "+35*00", 0, 35}, // the pole at +35
                                         Horizontal{"090*00", "+00*00", 90, 0},
                                         Horizontal{"270*30", "+10*15", 270.5, 10.25},
                                         Horizontal{"45:30", "-20:00", 45.5, -20},
                                         Horizontal{" 315*00", " +60*00", 315,
                                                    60}, // a blank after the code
                                         Horizontal{"123*00", "+90*00", 0, 90}));

TEST(HorizontalTarget, MalformedIsRefusedAndTheTargetStays) {
    MemoryRig rig;
    ASSERT_EQ(rig.send(":Sr05:00:00#"), "1");
    for (const std::string_view set :
         {":Sa+95*00#", ":Sa45#", ":Saabc#", ":Sz360*00#", ":Sz1234*00#", ":Sz-10*00#", ":Sz#"}) {
        EXPECT_EQ(rig.send(set), "0") << set;
    }
    EXPECT_EQ(rig.send("#:Gr#"), "05:00:00#");
}

struct Limit {
    std::string lowerLimit; // set first, if any
    std::string altitude;   // of the target, due south
    std::string answer;     // to the GOTO
};

void PrintTo(const Limit& limit, std::ostream* out) {
    *out << limit.lowerLimit << " target at " << limit.altitude;
}

class GotoLimit : public testing::TestWithParam<Limit> {};

const std::string belowHorizon = "1Object Below Horizon#";
const std::string belowLimit = "2Object Below Higher#";

TEST_P(GotoLimit, RefusesATargetBelowTheLowerLimit) {
    MemoryRig rig;
    if (!GetParam().lowerLimit.empty()) {
        ASSERT_EQ(rig.send(GetParam().lowerLimit), "1");
    }
    ASSERT_EQ(rig.send(":Sz180*00#"), "1");
    ASSERT_EQ(rig.send(":Sa" + GetParam().altitude + "#"), "1");
    EXPECT_EQ(rig.send(":MS#"), GetParam().answer);
    EXPECT_EQ(rig.send("#:D#"), GetParam().answer == "0" ? slewing : notSlewing);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, GotoLimit,
    testing::Values(Limit{"", "+05*00", "0"}, Limit{"", "-05*00", belowHorizon},
                    Limit{"", "+00*00", "0"}, // on the horizon itself
                    Limit{"", "-00*01", belowHorizon}, Limit{":So10*#", "+05*00", belowLimit},
                    Limit{":So10*#", "+15*00", "0"}, Limit{":So10*#", "-05*00", belowHorizon},
                    Limit{":So-10*#", "-05*00", "0"}, Limit{":So-10*#", "-15*00", belowHorizon},
                    // the upper limit is kept, never enforced
                    Limit{":Sh20#", "+45*00", "0"}));

// The client shows only that the GOTO failed; the trace says why, with the site.
TEST(GotoLimit, TheNoteSaysWhyAndWhere) {
    MemoryRig rig;
    rig.send(":Sz180*00#");
    rig.send(":Sa-05*00#");
    EXPECT_EQ(rig.controller.takeNote(), "");
    ASSERT_EQ(rig.send(":MS#"), belowHorizon);
    EXPECT_EQ(rig.controller.takeNote(),
              "GOTO refused: the target (altitude -5.0°) is below the horizon at 135°E 35°N");
    EXPECT_EQ(rig.controller.takeNote(), "") << "a note is taken once";

    rig.send(":So10*#");
    rig.send(":Sa+05*00#");
    ASSERT_EQ(rig.send(":MS#"), belowLimit);
    EXPECT_EQ(rig.controller.takeNote(),
              "GOTO refused: the target (altitude 5.0°) is below the lower limit of 10° at "
              "135°E 35°N");
    rig.send(":MS#");
    rig.send("#:GR#");
    EXPECT_EQ(rig.controller.takeNote(), "") << "the next command leaves no note behind";
}

// A target high in Paris stands below the horizon of the standard site (135 E 35 N): the site
// a client never sends decides its GOTO. The sidereal time in Paris is 00:03:26 at the rig's
// clock.
TEST(GotoLimit, TheSiteInUseDecides) {
    MemoryRig standard;
    MemoryRig paris;
    paris.controller.useSite(141, 2932); // 2 21 E, 48 52 N
    EXPECT_EQ(paris.controller.describeSite(), "2°21'E 48°52'N");
    EXPECT_EQ(paris.send("#:Gt#"), "+48*52#");
    for (Rig* rig : {static_cast<Rig*>(&standard), static_cast<Rig*>(&paris)}) {
        ASSERT_EQ(rig->send(":Sr00:03:26#"), "1");
        ASSERT_EQ(rig->send(":Sd+20*00#"), "1");
    }
    EXPECT_EQ(standard.send(":MS#"), belowHorizon);
    EXPECT_EQ(paris.send(":MS#"), "0");
}

TEST(ElevationLimits, AreKeptAndResetWithTheSettings) {
    MemoryStore store;
    {
        Rig rig(store);
        ASSERT_EQ(rig.send(":So12*#"), "1");
        ASSERT_EQ(rig.send(":Sh80#"), "1");
        ASSERT_EQ(rig.send("#:/NEW#"), "1");
        ASSERT_EQ(rig.send(":So20*#"), "1");
        ASSERT_EQ(rig.send("#:/RESET#"), "1");
        EXPECT_EQ(rig.send("#:Go#"), "00*#");
        EXPECT_EQ(rig.send("#:Gh#"), "90*#");
    }
    Rig restarted(store);
    EXPECT_EQ(restarted.send("#:Go#"), "12*#");
    EXPECT_EQ(restarted.send("#:Gh#"), "80*#");
}

} // namespace
} // namespace mountsim::test
