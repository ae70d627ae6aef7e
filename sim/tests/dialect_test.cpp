// The two dialects. Every command the tools use answers as it always has by default; the
// classic dialect differs in exactly three answers (":Gg#", ":GG#", ":SC", the last one in two
// forms). The site commands of planetarium programs (":Sg", ":SG", site names, ":Gc#", ":GT#")
// work in both and keep their values in the settings the tools' commands show.

#include "EngineRig.h"

namespace mountsim::test {
namespace {

// A command and the answer expected in each dialect from a controller that has received nothing
// before it.
struct Row {
    std::string command;
    std::string native;
    std::string classic;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.command;
}

class EachDialect : public testing::TestWithParam<Row> {};

// Each dialect gets a rig of its own, and each row a new pair, so no command sees the effect of
// another. That is why "#:/BR#" is expected to answer "0028#" and "#:/TM#" "00C8#" although other
// rows send sets for them: the queries show the starting values.
TEST_P(EachDialect, AnswersAFreshController) {
    MemoryRig native;
    EXPECT_EQ(native.send(GetParam().command), GetParam().native);
    MemoryRig classic(Dialect::Classic);
    EXPECT_EQ(classic.send(GetParam().command), GetParam().classic);
}

// For commands whose answer does not depend on the dialect. Rows written out as Row{...} in the
// lists below are therefore the ones where the dialects differ.
Row same(std::string command, std::string answer) {
    return Row{command, answer, answer};
}

// The classic answer to an accepted date: the status "1", then two texts that each end in "#". The
// native dialect sends the "1" alone, and a refused date gets a plain "0" in both. The number of
// blanks matters, as the whole string is compared.
const std::string updated = "1Updating Planetary Data#                #";

// One row for each command of the answer table the tools rely on.
INSTANTIATE_TEST_SUITE_P(
    ToolCommands, EachDialect,
    testing::Values(same("#:Mn#", ""), same("#:Ms#", ""), same("#:Me#", ""), same("#:Mw#", ""),
                    same("#:Qn#", ""), same("#:Qs#", ""), same("#:Qe#", ""), same("#:Qw#", ""),
                    same("#:Q#", ""), same("#:RS#", ""), same("#:RM#", ""), same("#:RC#", ""),
                    same("#:RG#", ""), same("#:FF#", ""), same("#:FS#", ""), same("#:F+#", ""),
                    same("#:F-#", ""), same("#:FQ#", ""), same("#:GR#", "00:00:00#"),
                    same("#:GD#", "+00\xDF"
                                  "00:00#"),
                    same("#:GVP#", "MOUNTSIM#"), same("#:GVN#", "1.0#"), same("#:GS#", "08:54:02#"),
                    same(":SL23:59:30#", "1"), same(":SL24:00:00#", "0"),
                    same("#:GL#", "21:00:00#"), Row{":SC12/31/09#", "1", updated},
                    same(":SC13/31/09#", "0"), same("#:GC#", "03/20/24#"), same(":&Sg200*30#", "1"),
                    same(":&Sg135\xDF"
                         "00#",
                         "1"),
                    Row{"#:Gg#", "135*00#", "-135*00#"}, same(":St-33*52#", "1"),
                    same(":St+91*00#", "0"), same("#:Gt#", "+35*00#"), same(":&SG-05.5#", "1"),
                    Row{"#:GG#", "+09.0#", "-09.0#"}, same("#:*V#", "MOUNTSIM V1.0#"),
                    same("#:*G#", "1S0#"), same("#:*R#", "00:00:00#"),
                    same("#:*D#", "+00\xDF"
                                  "00:00#"),
                    same("#:*A#", "00:00:00 +00\xDF"
                                  "00:00#"),
                    same("#:*X#", "+00000000#"), same("#:*Y#", "+00000000#"), same("#:*I#", "1"),
                    same("#:*S#", ""), same("#:*Q#", "0#"), same("#:/SB0#", "1"),
                    same("#:/SB#", "1#"), same("#:/IR1#", "1"), same("#:/IR#", "0#"),
                    same("#:/ID#", "0#"), same("#:/PD1#", "1"), same("#:/PD#", "0#"),
                    same("#:/SS2#", "1"), same("#:/SS#", "1#"), same("#:/KY#", "0#"),
                    same("#:/TM01F4#", "1"), same("#:/TM#", "00C8#"), same("#:/BR012D#", "0"),
                    same("#:/BR#", "0028#"), same("#:/BD#", "0028#"), same("#:/XR#", "+00000000#"),
                    same("#:/XD#", "+00000000#"), same("#:/NEW#", "1"), same("#:/RESET#", "1"),
                    same("#:&HSR05#", "1"), same("#:&HSR#", "40#"), same("#:&HSD#", "40#"),
                    same("#:&LM1#", "05:34:32 +22:00:52 M1#"), same("#:&LM111#", "0"),
                    same("#:&U1=12:30:40 +08:09:15 abc#", "1"), same("#:&LU1#", "#"),
                    same("#:&LU0#", "0"), same("#:&URESET#", "1"), same("#:&UNEW#", "1"),
                    same("#:&XRA12345678#", "1"), same("#:&XRA#", "00195000#"),
                    same("#:&XDEC#", "00195000#"), same("#:&XNEW#", "1"), same("#:&XRESET#", "1")));

// The commands planetarium programs add; they answer alike in both dialects.
INSTANTIATE_TEST_SUITE_P(
    PlanetariumCommands, EachDialect,
    testing::Values(same("#:Gc#", "24#"), same("#:GT#", "60.1#"), same("#:GM#", "Site 1#"),
                    same("#:GP#", "Site 4#"), same("#:Gr#", "00:00:00#"),
                    same("#:Gd#", "+00\xDF"
                                  "00:00#"),
                    same("#:D#", "#"), same("#:U#", ""), same("#:Sg010*30#", "1"),
                    same("#:Sg360*00#", "0"), same("#:SG-09.0#", "1"), same("#:SG+12.1#", "0"),
                    same("#:SMHome#", "1"), same("#:SN0123456789abcdef#", "0"),
                    same("#:Go#", "00*#"), same("#:Gh#", "90*#"), same(":So05*#", "1"),
                    same(":Sh80#", "1"), same(":Sa+45*00#", "1"), same(":Sz180*00#", "1"),
                    same(":Sa+91*00#", "0"), same(":Sz360*00#", "0"), same("#:I#", ""),
                    same("#:AL#", ""), same("#:XYZ#", "")));

// The date as SkySensor2000PC's driver alone sends it, with a blank: one part, as that driver
// reads only up to the first "#".
INSTANTIATE_TEST_SUITE_P(
    SkySensorDate, EachDialect,
    testing::Values(Row{":SC 12/30/26#", "1", "1Updating        planetary data#"},
                    Row{":SC  12/30/26#", "1", "1Updating        planetary data#"},
                    same(":SC 12/32/26#", "0")));

// A set command, a query sent after it, and the query's answer in each dialect. The set is the
// same text in both, so only the form of the answer may differ.
struct SiteSet {
    std::string set;
    std::string query;
    std::string native;
    std::string classic;
};

void PrintTo(const SiteSet& site, std::ostream* out) {
    *out << site.set << " then " << site.query;
}

class ClassicSiteSet : public testing::TestWithParam<SiteSet> {};

// A classic set shows in the tools' own form of the query, and the classic query gives back
// what was set.
TEST_P(ClassicSiteSet, RoundTripsThroughBothForms) {
    // A new rig for each dialect keeps the first round's setting out of the second. The set is
    // asserted because after a refused one the query would only show the starting value.
    for (const Dialect dialect : {Dialect::Native, Dialect::Classic}) {
        MemoryRig rig(dialect);
        ASSERT_EQ(rig.send(GetParam().set), "1");
        EXPECT_EQ(rig.send(GetParam().query),
                  dialect == Dialect::Native ? GetParam().native : GetParam().classic);
    }
}

// The native longitude runs from 0 to 360 degrees, opposite in sense to the classic one: +159*45
// becomes 360*00 - 159*45 = 200*15, and -10*30 becomes 010*30. Zero stays 000*00 and does not turn
// into 360*00, while 180*00 reads the same both ways. The offset from UTC only changes its sign,
// +5.0 to -05.0, and a missing sign means plus. The last two rows go the other way: the ":&" sets
// take the native form, so 010*30 comes back as -010*30 in the classic query.
INSTANTIATE_TEST_SUITE_P(Sets, ClassicSiteSet,
                         testing::Values(SiteSet{":Sg159*45#", "#:Gg#", "200*15#", "+159*45#"},
                                         SiteSet{":Sg-10*30#", "#:Gg#", "010*30#", "-010*30#"},
                                         SiteSet{":Sg+010*30#", "#:Gg#", "349*30#", "+010*30#"},
                                         SiteSet{":Sg180\xDF"
                                                 "00#",
                                                 "#:Gg#", "180*00#", "+180*00#"},
                                         SiteSet{":Sg0*00#", "#:Gg#", "000*00#", "+000*00#"},
                                         SiteSet{":SG+5.0#", "#:GG#", "-05.0#", "+05.0#"},
                                         SiteSet{":SG-09#", "#:GG#", "+09.0#", "-09.0#"},
                                         SiteSet{":SG-13.5#", "#:GG#", "+13.5#", "-13.5#"},
                                         SiteSet{":SG12#", "#:GG#", "-12.0#", "+12.0#"},
                                         SiteSet{":&Sg010*30#", "#:Gg#", "010*30#", "-010*30#"},
                                         SiteSet{":&SG-05.0#", "#:GG#", "-05.0#", "+05.0#"}));

TEST(SiteNames, AreKeptAndResetWithTheSettings) {
    // Declared outside the inner block so that it outlives the first rig. The second rig then
    // starts from what was saved in it and from nothing else.
    MemoryStore store;
    {
        Rig rig(store);
        EXPECT_EQ(rig.send(":SMObservatory#"), "1");
        // An empty name is accepted and kept as such: the query answers a bare "#" and not the
        // starting name "Site 4", also after the restart.
        EXPECT_EQ(rig.send(":SP#"), "1");
        EXPECT_EQ(rig.send("#:GM#"), "Observatory#");
        EXPECT_EQ(rig.send("#:GP#"), "#");
        // Saves the settings. The names set above must survive the restart, while "Garden" comes
        // after this save and must not.
        EXPECT_EQ(rig.send("#:/NEW#"), "1");
        EXPECT_EQ(rig.send(":SNGarden#"), "1");
        // Drops the unsaved "Garden", so site 2 answers with its starting name again. The saved
        // settings have to stay untouched by this, which the restart below shows: "Observatory" is
        // still there.
        EXPECT_EQ(rig.send("#:/RESET#"), "1");
        EXPECT_EQ(rig.send("#:GN#"), "Site 2#");
    }
    // Built only after the first rig is gone, as when the program is started again with the same
    // stored settings.
    Rig restarted(store);
    EXPECT_EQ(restarted.send("#:GM#"), "Observatory#");
    EXPECT_EQ(restarted.send("#:GN#"), "Site 2#");
    EXPECT_EQ(restarted.send("#:GP#"), "#");
}

TEST(TrackingRate, IsNoneWithTheDriveStopped) {
    MemoryRig rig;
    // Stops the drive. Asserted because with the drive still running the query would answer the
    // "60.1#" of a fresh controller, and the failure would point at the wrong command.
    ASSERT_EQ(rig.send("#:/SS0#"), "1");
    // The answer keeps its usual width of two digits, a point and one digit, so a stopped drive
    // reads as a frequency of zero and not as an empty answer.
    EXPECT_EQ(rig.send("#:GT#"), "00.0#");
}

} // namespace
} // namespace mountsim::test
