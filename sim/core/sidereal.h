#pragma once

#include <chrono>

namespace mountsim {

// Greenwich mean sidereal time in hours [0, 24) at a universal time.
double greenwichSiderealHours(std::chrono::system_clock::time_point universalTime);

// Local mean sidereal time in hours [0, 24) for a longitude in degrees east.
double localSiderealHours(std::chrono::system_clock::time_point universalTime,
                          double eastLongitudeDegrees);

} // namespace mountsim
