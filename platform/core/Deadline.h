// A point in time a wait must not pass. Every bounded wait in the suite uses it: a transfer's
// total time-out, the wait for room in the send queue, the close step's cap, the polls of pipes
// that may stall. Waits that poll ask it for their next slice, so a wait checks its other reasons
// to stop (an abort, a gone line) at least that often and never sleeps past the deadline.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    static Deadline Never() { return Deadline(Clock::time_point::max()); }
    static Deadline At(Clock::time_point when) { return Deadline(when); }
    static Deadline In(std::chrono::milliseconds span) { return Deadline(Clock::now() + span); }

    bool IsNever() const { return when_ == Clock::time_point::max(); }
    bool Passed() const { return !IsNever() && Clock::now() >= when_; }
    Clock::time_point When() const { return when_; }

    // The earlier of the two: a wait with its own bound under a cap set from outside.
    Deadline Within(Deadline cap) const { return Deadline(std::min(when_, cap.when_)); }

    // Milliseconds for poll(): what is left, at most `slice`; 0 once passed.
    int PollMs(std::chrono::milliseconds slice) const {
        if (IsNever())
            return static_cast<int>(slice.count());
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(when_ - Clock::now()).count();
        return static_cast<int>(std::clamp<std::int64_t>(left, 0, slice.count()));
    }

private:
    explicit Deadline(Clock::time_point when) : when_(when) {}
    Clock::time_point when_;
};
