#pragma once

#include "clock.h"

namespace mountsim {

// Universal time that never steps: the wall clock read once at start, then moved on by the
// monotonic clock, so a clock adjustment of the host cannot make the mount jump.
class RealClock : public Clock {
public:
    RealClock()
        : wallStart_(std::chrono::system_clock::now()),
          steadyStart_(std::chrono::steady_clock::now()) {}

    TimePoint now() const override {
        return wallStart_ + std::chrono::duration_cast<TimePoint::duration>(
                                std::chrono::steady_clock::now() - steadyStart_);
    }

private:
    TimePoint wallStart_;
    std::chrono::steady_clock::time_point steadyStart_;
};

} // namespace mountsim
