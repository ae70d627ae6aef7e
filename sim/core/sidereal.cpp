/*
 * Turns a universal time into Greenwich sidereal hours and then, by adding the longitude, into
 * local ones. Both functions fold their result back into one turn.
 */
#include "sidereal.h"

#include <cmath>

namespace mountsim {

double greenwichSiderealHours(std::chrono::system_clock::time_point universalTime) {
    using namespace std::chrono;
    // IAU 1982 expression (Meeus, Astronomical Algorithms, 12.4), counted from J2000.0.
    const auto j2000 = sys_days{year(2000) / January / 1} + hours(12);
    // At J2000.0 itself days is 0, so the result is 280.46 / 15, about 18.70 hours.
    const double days = duration<double, days::period>(universalTime - j2000).count();
    const double centuries = days / 36525.0;
    const double degrees = 280.46061837 + 360.98564736629 * days +
                           0.000387933 * centuries * centuries -
                           centuries * centuries * centuries / 38710000.0;
    double wrapped = std::fmod(degrees, 360.0);
    // std::fmod keeps the sign of its dividend, so times before 2000 can come out negative.
    if (wrapped < 0) {
        wrapped += 360.0;
    }
    return wrapped / 15.0;
}

double localSiderealHours(std::chrono::system_clock::time_point universalTime,
                          double eastLongitudeDegrees) {
    // 135 degrees east adds 9 hours.
    double hours = greenwichSiderealHours(universalTime) + eastLongitudeDegrees / 15.0;
    hours = std::fmod(hours, 24.0);
    if (hours < 0) {
        hours += 24.0;
    }
    return hours;
}

} // namespace mountsim
