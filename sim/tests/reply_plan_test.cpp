// Reply delay and faults: what goes out on the line for an answer, and when.

#include "reply_plan.h"

#include <gtest/gtest.h>

namespace mountsim {
namespace {

using std::chrono::milliseconds;

// Checks how a ReplyPlan turns one command's answer into timed items under a given fault, with no
// real clock or line involved. The tests pass the command, its answer and two times, and due times
// are measured from t0. A plan carries its count of answers from call to call, so the order of
// calls matters.
const SteadyTime t0{};

TEST(ReplyPlan, DelayPostponesTheReply) {
    FaultOptions faults;
    faults.delay = milliseconds(250);
    ReplyPlan plan(faults, 1);
    const auto result = plan.plan("GR", "12:00:00#", t0, t0);
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].bytes, "12:00:00#");
    EXPECT_EQ(result.items[0].due, t0 + milliseconds(250));
}

TEST(ReplyPlan, SplitSendsChunksApart) {
    FaultOptions faults;
    faults.splitSize = 4;
    faults.splitGap = milliseconds(30);
    ReplyPlan plan(faults, 1);
    const auto result = plan.plan("GR", "12:00:00#", t0, t0);
    // Nine bytes in pieces of four give 4 + 4 + 1. The third piece comes two gaps after the first:
    // 2 x 30 = 60 ms.
    ASSERT_EQ(result.items.size(), 3u);
    EXPECT_EQ(result.items[0].bytes, "12:0");
    EXPECT_EQ(result.items[1].bytes, "0:00");
    EXPECT_EQ(result.items[2].bytes, "#");
    EXPECT_EQ(result.items[0].due, t0);
    EXPECT_EQ(result.items[2].due, t0 + milliseconds(60));
}

TEST(ReplyPlan, DropsEveryNthAnswerCountingOnlyAnswers) {
    FaultOptions faults;
    faults.dropEvery = 2;
    ReplyPlan plan(faults, 1);
    EXPECT_FALSE(plan.plan("GR", "a#", t0, t0).dropped);
    EXPECT_FALSE(plan.plan("Mn", "", t0, t0).dropped); // no answer, not counted
    // This is answer number two, since the empty one was skipped. Had that been counted, the drop
    // would have fallen on it and "b#" would have gone out.
    const auto second = plan.plan("GR", "b#", t0, t0);
    EXPECT_TRUE(second.dropped);
    EXPECT_TRUE(second.items.empty());
    EXPECT_FALSE(plan.plan("GR", "c#", t0, t0).dropped);
}

TEST(ReplyPlan, NoiseFollowsTheAnswerOfItsCommandOnly) {
    FaultOptions faults;
    faults.noiseOn.push_back({"GD", 32});
    ReplyPlan plan(faults, 7);
    EXPECT_EQ(plan.plan("GR", "x#", t0, t0).items.size(), 1u);

    const auto result = plan.plan("GD", "y#", t0, t0 + milliseconds(5));
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.items[0].bytes, "y#");
    EXPECT_EQ(result.items[0].due, t0 + milliseconds(5)); // not before what is queued
    EXPECT_EQ(result.items[1].label, "noise");
    const std::string& noise = result.items[1].bytes;
    // Noise must hold a zero byte and one above ASCII, so it has to be handled by its length.
    ASSERT_EQ(noise.size(), 32u);
    EXPECT_NE(noise.find('\0'), std::string::npos);
    EXPECT_TRUE(std::any_of(noise.begin(), noise.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
}

} // namespace
} // namespace mountsim
