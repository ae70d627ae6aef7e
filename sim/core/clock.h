#pragma once

#include <chrono>

namespace mountsim {

// The engine's only source of time. The program's clock must never step back (motion is
// integrated from its differences); tests inject a clock they move by hand.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    // Universal time now.
    virtual TimePoint now() const = 0;
};

} // namespace mountsim
