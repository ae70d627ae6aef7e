#pragma once

#include <chrono>

namespace mountsim {

// The controller's running calendar clock. It keeps local time as an offset from the
// injected clock, so it runs with it; setting the date or the time of day moves the offset.
// Local time is counted like a system time (days since 1970 plus time of day).
class SiteClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // Starts at the injected clock's universal time shifted by the offset from universal time.
    explicit SiteClock(int utcOffsetTenths);

    TimePoint local(TimePoint now) const;
    std::chrono::seconds timeOfDay(TimePoint now) const;
    std::chrono::year_month_day date(TimePoint now) const;

    void setTimeOfDay(TimePoint now, std::chrono::seconds timeOfDay);
    void setDate(TimePoint now, std::chrono::year_month_day date);

private:
    TimePoint::duration localMinusClock_;
};

// Universal time for a local time: local time minus the offset.
SiteClock::TimePoint universalTime(SiteClock::TimePoint local, int utcOffsetTenths);

} // namespace mountsim
