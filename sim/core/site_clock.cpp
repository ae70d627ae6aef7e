/*
 * Keeps a settable local clock as one stored difference from the caller's time. Readers add it to
 * now; setters work out the wanted local time and store the new difference.
 */
#include "site_clock.h"

namespace mountsim {

namespace {

std::chrono::minutes offsetOf(int utcOffsetTenths) {
    // A tenth of an hour is six minutes: 90 gives 540 minutes.
    return std::chrono::minutes(utcOffsetTenths * 6);
}

} // namespace

SiteClock::SiteClock(int utcOffsetTenths) : localMinusClock_(offsetOf(utcOffsetTenths)) {}

SiteClock::TimePoint SiteClock::local(TimePoint now) const {
    return now + localMinusClock_;
}

std::chrono::seconds SiteClock::timeOfDay(TimePoint now) const {
    using namespace std::chrono;
    const auto at = local(now);
    return floor<seconds>(at - floor<days>(at));
}

std::chrono::year_month_day SiteClock::date(TimePoint now) const {
    return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(local(now))};
}

void SiteClock::setTimeOfDay(TimePoint now, std::chrono::seconds timeOfDay) {
    // The local date stays, and fractions of a second are dropped.
    const auto wanted = std::chrono::floor<std::chrono::days>(local(now)) + timeOfDay;
    localMinusClock_ = wanted - now;
}

void SiteClock::setDate(TimePoint now, std::chrono::year_month_day date) {
    // timeOfDay still reads the old offset here, so the time of day survives the change of date.
    const auto wanted = std::chrono::sys_days{date} + this->timeOfDay(now);
    localMinusClock_ = wanted - now;
}

SiteClock::TimePoint universalTime(SiteClock::TimePoint local, int utcOffsetTenths) {
    return local - offsetOf(utcOffsetTenths);
}

} // namespace mountsim
