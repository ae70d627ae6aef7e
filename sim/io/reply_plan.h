#pragma once

#include "options.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace mountsim {

using SteadyTime = std::chrono::steady_clock::time_point;

// Bytes to write to the line once `due` has come; `label` says what they are in the trace.
struct Outgoing {
    SteadyTime due;
    std::string bytes;
    std::string label;
};

// Turns a command's answer into what goes out on the line, with the reply delay and the
// requested faults applied. Pure apart from its random source.
class ReplyPlan {
public:
    ReplyPlan(FaultOptions faults, std::uint32_t seed);

    bool hangsUpOn(std::string_view command) const;

    struct Result {
        std::vector<Outgoing> items;
        bool dropped = false; // the answer was dropped on purpose
    };

    // `notBefore` is when the last item already queued goes out: nothing overtakes it.
    Result plan(std::string_view command, const std::string& answer, SteadyTime arrival,
                SteadyTime notBefore);

    // `count` random bytes; from two bytes on there is always a 0x00 and one of 0x80-0xFF.
    std::string noise(std::size_t count);

private:
    FaultOptions faults_;
    std::mt19937 random_;
    long long answers_ = 0;
};

} // namespace mountsim
