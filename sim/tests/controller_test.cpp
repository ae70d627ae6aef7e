// Answers of the controller to the command texts the tools send: set-then-query round trips,
// refused sets, fixed answers, the catalogue, user objects and base constants.

#include "EngineRig.h"

#include "text_forms.h"

namespace mountsim::test {
namespace {

// Drives a controller through its text commands and compares the answer strings, end marks
// included. Most cases are table rows fed to a shared test body. Each body builds its own
// MemoryRig, so a row starts from the standard settings and the order of rows doesn't matter.
// Round-trip rows carry a set, the query that reads it back and the answer to that query; the
// answer to the set itself is fixed by the body, "1" for accepted and "0" for refused. The single
// tests at the end cover commands that act on several values at once, where one rig has to live
// through a whole sequence.
struct RoundTrip {
    std::string set;
    std::string query;
    std::string answer;
};

void PrintTo(const RoundTrip& trip, std::ostream* out) {
    *out << trip.set << " then " << trip.query;
}

class SetThenQuery : public testing::TestWithParam<RoundTrip> {};

TEST_P(SetThenQuery, QueryAnswersTheValueSetInTheSetsForm) {
    MemoryRig rig;
    EXPECT_EQ(rig.send(GetParam().set), "1");
    EXPECT_EQ(rig.send(GetParam().query), GetParam().answer);
}

// The answer is the controller's normal form, which need not be the text sent: "00ff" comes back
// as "00FF", and user object "1" is read back as "01". Several rows sit on the edge of a range and
// pair with a refused row below: BR 012C passes and 012D doesn't, HSD 50 passes and 51 doesn't,
// latitude +90*00 passes and +90*01 doesn't, and 02/29/08 passes because 2008 is a leap year while
// 02/30/08 fails.
INSTANTIATE_TEST_SUITE_P(
    Settings, SetThenQuery,
    testing::Values(
        RoundTrip{"#:/SB0#", "#:/SB#", "0#"}, RoundTrip{"#:/IR1#", "#:/IR#", "1#"},
        RoundTrip{"#:/ID1#", "#:/ID#", "1#"}, RoundTrip{"#:/PD1#", "#:/PD#", "1#"},
        RoundTrip{"#:/SS2#", "#:/SS#", "2#"}, RoundTrip{"#:/KY1#", "#:/KY#", "1#"},
        RoundTrip{"#:/TM01F4#", "#:/TM#", "01F4#"}, RoundTrip{"#:/BR012C#", "#:/BR#", "012C#"},
        RoundTrip{"#:/BD00ff#", "#:/BD#", "00FF#"}, RoundTrip{"#:/BD0000#", "#:/BD#", "0000#"},
        RoundTrip{"#:&HSR05#", "#:&HSR#", "05#"}, RoundTrip{"#:&HSD50#", "#:&HSD#", "50#"},
        RoundTrip{":&Sg200*30#", "#:Gg#", "200*30#"}, RoundTrip{":&Sg000*00#", "#:Gg#", "000*00#"},
        RoundTrip{":St-33*52#", "#:Gt#", "-33*52#"}, RoundTrip{":St+90*00#", "#:Gt#", "+90*00#"},
        RoundTrip{":&SG-05.5#", "#:GG#", "-05.5#"}, RoundTrip{":SC12/31/09#", "#:GC#", "12/31/09#"},
        RoundTrip{":SC02/29/08#", "#:GC#", "02/29/08#"},
        RoundTrip{":SL23:59:30#", "#:GL#", "23:59:30#"},
        RoundTrip{"#:&U07=01:02:03 -04:05:06 test#", "#:&LU07#", "01:02:03 -04:05:06 test#"},
        RoundTrip{"#:&U32=23:59:59 +90:00:00#", "#:&LU32#", "23:59:59 +90:00:00#"},
        RoundTrip{"#:&U1=12:30:40 +08:09:15 abc comment#", "#:&LU01#",
                  "12:30:40 +08:09:15 abc comment#"},
        RoundTrip{"#:&XRA12345678#", "#:&XRA#", "12345678#"},
        RoundTrip{"#:&XDEC00000001#", "#:&XDEC#", "00000001#"}));

// A refused set answers "0" and leaves the value as it was (the standard one here).
class RefusedSet : public testing::TestWithParam<RoundTrip> {};

// Both expectations are needed. In rows such as ":&Sg135-00#", ":St35*00#" and ":&SG9.0#" the
// malformed text spells the standard value, so the query would answer the same had the set been
// accepted; there only the "0" shows the refusal.
TEST_P(RefusedSet, AnswersZeroAndKeepsTheValue) {
    MemoryRig rig;
    EXPECT_EQ(rig.send(GetParam().set), "0");
    EXPECT_EQ(rig.send(GetParam().query), GetParam().answer);
}

// Hexadecimal fields need their exact width: TM refuses two digits and BD refuses five. Signs are
// required for latitude and for the hour offset. The rows for objects 33 and 0 query object 01
// instead, because those numbers lie outside the list and their own query answers "0"; object 01
// must still be empty. The expected values are the standard settings, so changing a default means
// changing them here and in the fresh-controller tables.
INSTANTIATE_TEST_SUITE_P(
    Malformed, RefusedSet,
    testing::Values(
        RoundTrip{"#:/SB2#", "#:/SB#", "1#"}, RoundTrip{"#:/SBx#", "#:/SB#", "1#"},
        RoundTrip{"#:/SS3#", "#:/SS#", "1#"}, RoundTrip{"#:/KY01#", "#:/KY#", "0#"},
        RoundTrip{"#:/TM12#", "#:/TM#", "00C8#"}, RoundTrip{"#:/TMGGGG#", "#:/TM#", "00C8#"},
        RoundTrip{"#:/BR012D#", "#:/BR#", "0028#"}, RoundTrip{"#:/BD12345#", "#:/BD#", "0028#"},
        RoundTrip{"#:&HSR00#", "#:&HSR#", "40#"}, RoundTrip{"#:&HSD51#", "#:&HSD#", "40#"},
        RoundTrip{":&Sg360*00#", "#:Gg#", "135*00#"}, RoundTrip{":&Sg135*60#", "#:Gg#", "135*00#"},
        RoundTrip{":&Sg135-00#", "#:Gg#", "135*00#"}, RoundTrip{":&Sg#", "#:Gg#", "135*00#"},
        RoundTrip{":St+90*01#", "#:Gt#", "+35*00#"}, RoundTrip{":St35*00#", "#:Gt#", "+35*00#"},
        RoundTrip{":&SG+14.5#", "#:GG#", "+09.0#"}, RoundTrip{":&SG9.0#", "#:GG#", "+09.0#"},
        RoundTrip{":SC02/30/08#", "#:GC#", "03/20/24#"},
        RoundTrip{":SC13/01/08#", "#:GC#", "03/20/24#"}, RoundTrip{":SC#", "#:GC#", "03/20/24#"},
        RoundTrip{":SL24:00:00#", "#:GL#", "21:00:00#"},
        RoundTrip{":SL12:60:00#", "#:GL#", "21:00:00#"},
        RoundTrip{"#:&U01=garbage#", "#:&LU01#", "#"},
        RoundTrip{"#:&U01=24:00:00 +00:00:00#", "#:&LU01#", "#"},
        RoundTrip{"#:&U01=12:00:00 +91:00:00#", "#:&LU01#", "#"},
        RoundTrip{"#:&U01=12:00:00 +10:00:00comment#", "#:&LU01#", "#"},
        RoundTrip{"#:&U33=12:00:00 +10:00:00#", "#:&LU01#", "#"},
        RoundTrip{"#:&U0=12:00:00 +10:00:00#", "#:&LU01#", "#"},
        RoundTrip{"#:&XRA1234#", "#:&XRA#", "00195000#"},
        RoundTrip{"#:&XDEC00000000#", "#:&XDEC#", "00195000#"}));

struct FixedAnswer {
    std::string command;
    std::string answer;
};

void PrintTo(const FixedAnswer& fixed, std::ostream* out) {
    *out << fixed.command;
}

class FreshController : public testing::TestWithParam<FixedAnswer> {};

// The command is the first one this controller receives, so a stateful query shows its starting
// value.
TEST_P(FreshController, Answers) {
    MemoryRig rig;
    EXPECT_EQ(rig.send(GetParam().command), GetParam().answer);
}

// A bare "#" and a "0" mean different things: "#:&LU01#" names a valid but empty object and
// answers "#", while "#:&LU33#" is out of range and answers "0" with no end mark. "#:&U01#" is
// refused because it lacks the "=". The degree byte is written as a separate literal since a hex
// escape takes in every hex digit after it, so "\xDF" followed directly by "00" would be read as
// one number too large for a char.
INSTANTIATE_TEST_SUITE_P(
    Queries, FreshController,
    testing::Values(FixedAnswer{"#:GR#", "00:00:00#"},
                    FixedAnswer{"#:GD#", "+00\xDF"
                                         "00:00#"},
                    FixedAnswer{"#:GVP#", "MOUNTSIM#"}, FixedAnswer{"#:GVN#", "1.0#"},
                    FixedAnswer{"#:*V#", "MOUNTSIM V1.0#"}, FixedAnswer{"#:*G#", "1S0#"},
                    FixedAnswer{"#:*Q#", "0#"}, FixedAnswer{"#:GL#", "21:00:00#"},
                    FixedAnswer{"#:GC#", "03/20/24#"}, FixedAnswer{"#:Gg#", "135*00#"},
                    FixedAnswer{"#:Gt#", "+35*00#"}, FixedAnswer{"#:GG#", "+09.0#"},
                    FixedAnswer{"#:/BR#", "0028#"}, FixedAnswer{"#:/TM#", "00C8#"},
                    FixedAnswer{"#:&HSR#", "40#"}, FixedAnswer{"#:&XRA#", "00195000#"},
                    FixedAnswer{"#:/XR#", "+00000000#"},
                    FixedAnswer{"#:&LM01#", "05:34:32 +22:00:52 M1#"},
                    FixedAnswer{"#:&LM31#", "00:42:44 +41:16:09 M31#"},
                    FixedAnswer{"#:&LM110#", "00:40:22 +41:41:07 M110#"},
                    FixedAnswer{"#:&LM111#", "0"}, FixedAnswer{"#:&LM0#", "0"},
                    FixedAnswer{"#:&LM#", "0"}, FixedAnswer{"#:&LU01#", "#"},
                    FixedAnswer{"#:&LU33#", "0"}, FixedAnswer{"#:&U01#", "0"}));

// An empty answer means that no bytes go back, not even "#". Accepted actions, unknown commands
// and the empty command look alike here, so a client can't tell them apart by the answer. "GR2"
// shows that a known query with extra text behind it is not taken for that query.
INSTANTIATE_TEST_SUITE_P(Silent, FreshController,
                         testing::Values(FixedAnswer{"#:Mn#", ""}, FixedAnswer{"#:Qw#", ""},
                                         FixedAnswer{"#:Q#", ""}, FixedAnswer{"#:RS#", ""},
                                         FixedAnswer{"#:RG#", ""}, FixedAnswer{"#:FF#", ""},
                                         FixedAnswer{"#:FS#", ""}, FixedAnswer{"#:F+#", ""},
                                         FixedAnswer{"#:F-#", ""}, FixedAnswer{"#:FQ#", ""},
                                         FixedAnswer{"#:*S#", ""}, FixedAnswer{"#:XYZ#", ""},
                                         FixedAnswer{"#:GR2#", ""}, FixedAnswer{"#:#", ""}));

TEST(Catalogue, EveryObjectAnswersAWellFormedPosition) {
    MemoryRig rig;
    for (int number = 1; number <= 110; ++number) {
        SCOPED_TRACE(number);
        const std::string answer = rig.send("#:&LM" + std::to_string(number) + "#");
        const std::string suffix = " M" + std::to_string(number) + "#";
        // Has to hold before the suffix is cut off. With an answer of "0" the size, 1, less the 4
        // characters of " M1#" would wrap round in unsigned arithmetic.
        ASSERT_TRUE(answer.ends_with(suffix)) << answer;
        // Without its name a catalogue entry has the form of a user object with no comment:
        // "05:34:32 +22:00:52 M1#" leaves "05:34:32 +22:00:52", so the same check serves for both.
        EXPECT_TRUE(isValidUserObject(answer.substr(0, answer.size() - suffix.size()))) << answer;
    }
    // Leading zeros don't count, and the name in the answer is M1 for either spelling.
    EXPECT_EQ(rig.send("#:&LM001#"), rig.send("#:&LM1#"));
}

TEST(UserObjects, ClearOneAndClearAll) {
    MemoryRig rig;
    EXPECT_EQ(rig.send("#:&U01=01:00:00 +01:00:00 one#"), "1");
    EXPECT_EQ(rig.send("#:&U02=02:00:00 -02:00:00 two#"), "1");

    // An "=" with nothing behind it clears the object and is accepted, unlike garbage after the
    // "=", which is refused and changes nothing.
    EXPECT_EQ(rig.send("#:&U01=#"), "1");
    EXPECT_EQ(rig.send("#:&LU01#"), "#");
    EXPECT_EQ(rig.send("#:&LU02#"), "02:00:00 -02:00:00 two#");

    EXPECT_EQ(rig.send("#:&URESET#"), "1");
    EXPECT_EQ(rig.send("#:&LU02#"), "#");
}

TEST(BaseConstants, ResetReturnsToTheKeptValues) {
    MemoryRig rig;
    EXPECT_EQ(rig.send("#:&XRA00200000#"), "1");
    // Keeps both constants as they stand now: RA at 00200000 and DEC still at its standard
    // 00195000. The two sets after it change only the working values.
    EXPECT_EQ(rig.send("#:&XNEW#"), "1");
    EXPECT_EQ(rig.send("#:&XRA00300000#"), "1");
    EXPECT_EQ(rig.send("#:&XDEC00400000#"), "1");

    // Goes back to the last kept pair, not to the standard one; RA would otherwise answer
    // 00195000.
    EXPECT_EQ(rig.send("#:&XRESET#"), "1");
    EXPECT_EQ(rig.send("#:&XRA#"), "00200000#");
    EXPECT_EQ(rig.send("#:&XDEC#"), "00195000#");
}

TEST(Reset, ReturnsEverySettingToStandard) {
    MemoryRig rig;
    for (const char* set : {"#:/SB0#", "#:/SS0#", "#:/BR0100#", "#:&HSD07#", ":&Sg010*00#",
                            ":St-10*00#", ":&SG-03.0#"}) {
        // A refused set would leave the standard value in place, and the comparison after the
        // reset would then pass without testing anything. For the same reason each value in the
        // list differs from its default.
        ASSERT_EQ(rig.send(set), "1") << set;
    }
    EXPECT_EQ(rig.send("#:/RESET#"), "1");

    // Comparing with an untouched controller keeps the defaults out of this test. A setting added
    // to the list of sets needs its query added below.
    MemoryRig fresh;
    for (const char* query : {"#:/SB#", "#:/SS#", "#:/BR#", "#:&HSD#", "#:Gg#", "#:Gt#", "#:GG#"}) {
        EXPECT_EQ(rig.send(query), fresh.send(query)) << query;
    }
}

} // namespace
} // namespace mountsim::test
