/*
 * Works out what goes on the line for one answer and when: first the due time, then dropping or
 * splitting, then noise. Nothing is sent here; the caller queues the returned items in order. The
 * answer count lasts between calls, so sessions that share a plan also share its drop cycle.
 */
#include "reply_plan.h"

#include <algorithm>

namespace mountsim {

ReplyPlan::ReplyPlan(FaultOptions faults, std::uint32_t seed)
    : faults_(std::move(faults)), random_(seed) {}

bool ReplyPlan::hangsUpOn(std::string_view command) const {
    return std::find(faults_.hangupOn.begin(), faults_.hangupOn.end(), command) !=
           faults_.hangupOn.end();
}

ReplyPlan::Result ReplyPlan::plan(std::string_view command, const std::string& answer,
                                  SteadyTime arrival, SteadyTime notBefore) {
    Result result;
    SteadyTime due = std::max(arrival + faults_.delay, notBefore);
    if (!answer.empty()) {
        ++answers_;
        // Empty answers are not counted: with dropEvery 3, the 3rd, 6th and 9th real answers are
        // dropped.
        if (faults_.dropEvery > 0 && answers_ % faults_.dropEvery == 0) {
            result.dropped = true;
        } else if (faults_.splitSize == 0 || answer.size() <= faults_.splitSize) {
            result.items.push_back({due, answer, "answer"});
        } else {
            // Rounds up: 10 bytes in chunks of 4 give (10 + 3) / 4 = 3 parts, of 4, 4 and 2 bytes.
            const std::size_t parts = (answer.size() + faults_.splitSize - 1) / faults_.splitSize;
            for (std::size_t part = 0; part < parts; ++part) {
                if (part > 0) {
                    due += faults_.splitGap;
                }
                result.items.push_back(
                    {due, answer.substr(part * faults_.splitSize, faults_.splitSize),
                     "answer part " + std::to_string(part + 1) + "/" + std::to_string(parts)});
            }
        }
    }
    for (const NoiseRule& rule : faults_.noiseOn) {
        // After a split, due is that of the last part, so noise follows the whole answer. It goes
        // out even when the answer was dropped or empty.
        if (rule.command == command) {
            result.items.push_back({due, noise(rule.bytes), "noise"});
        }
    }
    return result;
}

std::string ReplyPlan::noise(std::size_t count) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(count, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(byte(random_));
    }
    if (count >= 2) {
        // A tool must cope with both kinds of byte that break naive text handling.
        std::uniform_int_distribution<std::size_t> position(0, count - 1);
        const std::size_t zeroAt = position(random_);
        std::size_t highAt = position(random_);
        if (highAt == zeroAt) {
            // Wraps at the end: with 5 bytes and zeroAt 4, highAt becomes 0.
            highAt = (zeroAt + 1) % count;
        }
        bytes[zeroAt] = '\0';
        bytes[highAt] = static_cast<char>(0x80 + byte(random_) % 0x80);
    }
    return bytes;
}

} // namespace mountsim
