// The motion record: which commands written to the line set the mount moving, which stop it, and
// what the close and the keeper write for what still moves.
#include "Motion.h"

#include <gtest/gtest.h>

namespace {

using Stops = std::vector<std::string>;

Stops After(const std::vector<std::string>& written) {
    TMotionRecord record;
    for (const std::string& bytes : written)
        record.Written(bytes);
    return record.Stops();
}

} // namespace

TEST(MotionRecord, WhatTheWrittenCommandsLeaveMovingAndItsStops) {
    struct Row {
        const char* what;
        std::vector<std::string> written;
        Stops stops;
    };
    const Row rows[] = {
        {"nothing written", {}, {}},
        {"queries and settings", {"#:GR#", "#:RS#", "#:/NEW#", "#:*V#"}, {}},
        {"a direction", {"#:Mn#"}, {"#:Qn#"}},
        {"each direction", {"#:Ms#", "#:Me#", "#:Mw#"}, {"#:Qs#", "#:Qe#", "#:Qw#"}},
        {"stopped by its own stop", {"#:Mn#", "#:Qn#"}, {}},
        {"another direction's stop leaves it moving", {"#:Me#", "#:Qw#"}, {"#:Qe#"}},
        {"all stopped by :Q#", {"#:Mn#", "#:Me#", "#:Q#"}, {}},
        {"a slew", {"#:MS#"}, {"#:Q#"}},
        {"a slew is not stopped by a direction's stop", {"#:MS#", "#:Qn#"}, {"#:Q#"}},
        {"an alt-az slew, a park", {"#:MA#", "#:Q#", "#:hP#"}, {"#:Q#"}},
        {"directions first, then the slew",
         {"#:MS#", "#:Mw#", "#:Mn#"},
         {"#:Qn#", "#:Qw#", "#:Q#"}},
        {"the focuser, and its own stop", {"#:F+#"}, {"#:FQ#"}},
        {":Q# leaves the focuser moving", {"#:F-#", "#:Mn#", "#:Q#"}, {"#:FQ#"}},
        {"the focuser stopped", {"#:F+#", "#:FQ#"}, {}},
        {"guide pulses end by themselves", {"#:Mgn0500#", "#:Mge20#"}, {}},
        {"the sidereal drive is no move", {"#:/SS1#", "#:TQ#"}, {}},
        {"a stop the record does not know leaves it moving", {"#:Mn#", "#:*S#"}, {"#:Qn#"}},
        {"typed without the lead-in", {":Ms#"}, {"#:Qs#"}},
        {"several commands in one text", {"#:Mn##:Me##:Qn#"}, {"#:Qe#"}},
        {"a command cut across two writes", {"#:M", "n#"}, {"#:Qn#"}},
        {"a command begun counts as its end would make it", {"#:MS"}, {"#:Q#"}},
        {"a longer code is no move", {"#:MSX#", "#:Mnn#", "#:Qnx#"}, {}},
        {"colons inside a command", {"#:SL12:34:56#", "#:Mw#"}, {"#:Qw#"}},
        {"bytes outside commands", {"Mn#", "\x06", "#:Mn#", "garbage#Qn#"}, {"#:Qn#"}},
        {"lower case is another command", {"#:mn#", "#:ms#"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(After(row.written), row.stops);
    }
}

// What the keeper is told before the bytes go: everything that could be moving should the tool die
// while they are written, cut off anywhere; its lead-in "#" then ends a command the tool left
// half-written.
TEST(MotionRecord, BeforeAWriteTheKeeperHearsOfEverythingItMaySetMoving) {
    TMotionRecord record;
    EXPECT_EQ(record.StopsWhileWriting("#:GR#"), Stops{});
    EXPECT_EQ(record.StopsWhileWriting("#:Mn#"), Stops{"#:Qn#"});
    EXPECT_EQ(record.StopsWhileWriting("#:Mn##:Qn#"), Stops{"#:Qn#"});
    EXPECT_EQ(record.StopsWhileWriting("#:MSx#"), Stops{"#:Q#"}) << "cut after #:MS";
    record.Written("#:Me#");
    EXPECT_EQ(record.StopsWhileWriting("#:Qe#"), Stops{"#:Qe#"}) << "until the stop has gone";
    EXPECT_EQ(record.Stops(), Stops{"#:Qe#"}) << "asking changes nothing";
}

// A write that failed may have gone in part: its moves count, its stops do not.
TEST(MotionRecord, AFailedWriteCountsItsMovesButNotItsStops) {
    TMotionRecord record;
    record.Written("#:Mn#");
    record.MayHaveWritten("#:Qn#");
    EXPECT_EQ(record.Stops(), Stops{"#:Qn#"});
    record.MayHaveWritten("#:Me##:Qe#");
    EXPECT_EQ(record.Stops(), (Stops{"#:Qn#", "#:Qe#"}));
    record.MayHaveWritten("#:MS");
    record.Written("#:Qn#"); // the lead-in ended what the failed write left
    EXPECT_EQ(record.Stops(), (Stops{"#:Qe#", "#:Q#"}));
}
