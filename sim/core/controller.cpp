/*
 * Carries out one command text on the simulated mount and gives the bytes to send back. handle()
 * reads the clock once, brings the mount up to that time, looks up the row and calls its handler,
 * which can use the longer methods here. The target is held as right ascension in seconds of time
 * and declination in arc-seconds; horizontal() and equatorial() convert between that and altitude
 * and azimuth, using the sidereal time of the site clock.
 */
#include "controller.h"

#include "build_info.h"
#include "catalogue.h"
#include "sidereal.h"
#include "text_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mountsim {

namespace {

constexpr double pi = 3.14159265358979323846;

std::optional<Direction> directionOf(char letter) {
    switch (letter) {
    case 'n':
        return Direction::North;
    case 's':
        return Direction::South;
    case 'e':
        return Direction::East;
    case 'w':
        return Direction::West;
    default:
        return std::nullopt;
    }
}

} // namespace

// Members are initialised in the order the class declares them, and later ones depend on earlier
// ones: saved_ is read through store_ and warn_, siteClock_ needs settings_, and mount_ needs
// clock_. Keep that order when moving declarations.
Controller::Controller(const Clock& clock, StateStore& store, Warn warn, Dialect dialect)
    : clock_(clock), store_(store), warn_(std::move(warn)), dialect_(dialect),
      saved_(readStateText(store_.load(), warn_)), settings_(saved_.settings),
      userObjects_(saved_.userObjects), constants_(saved_.constants),
      siteClock_(settings_.utcOffset), mount_(clock_.now()), trackingFrequency_(siderealFrequency),
      customFrequency_(siderealFrequency) {}

Answer Controller::handle(std::string_view command) {
    return handle(command, dialect_);
}

Answer Controller::handle(std::string_view command, Dialect dialect) {
    note_.clear();
    const Clock::TimePoint now = clock_.now();
    // The time since the last command is run with the speeds and drive state that held during it,
    // so this must come before the handler, which may change them. An unknown command advances the
    // mount too.
    mount_.advanceTo(now, driveSetup());
    const Command* row = findCommand(commands(), command, dialect);
    // A row without a handler exists for framing only, and gives the same result as an unknown
    // command.
    if (row == nullptr || !row->handler) {
        return std::nullopt;
    }
    return row->handler(*this, Call{valueOf(*row, command), now});
}

DriveSetup Controller::driveSetup() const {
    // The last value is the tracking rate relative to the stars: 1 at siderealFrequency, about
    // 0.9973 at 60 Hz.
    return DriveSetup{settings_.raTopSpeed, settings_.decTopSpeed, driveRuns(),
                      trackingFrequency_ / siderealFrequency};
}

bool Controller::driveRuns() const {
    // In land mode a mount points at the landscape: nothing to track.
    return settings_.siderealDrive != 0 && alignmentMode_ != 'L';
}

// Changes the settings in use without saving them. The next coordinate conversion already uses the
// new site, as it reads the settings afresh.
void Controller::useSite(int eastArcMinutes, int northArcMinutes) {
    settings_.longitude = eastArcMinutes;
    settings_.latitude = northArcMinutes;
}

std::string Controller::describeSite() const {
    return siteText(settings_.longitude, settings_.latitude);
}

Answer Controller::setDate(std::string_view value, Clock::TimePoint now, Dialect dialect) {
    // Must be noted before the blanks are removed, since the classic answer depends on it.
    const bool blank = value.starts_with(' ');
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    const auto date = parseDate(value);
    if (!date) {
        return setRefused;
    }
    siteClock_.setDate(now, *date);
    if (dialect == Dialect::Native) {
        return setDone;
    }
    if (blank) {
        // Only SkySensor2000PC's driver writes the blank, and it reads the answer up to its
        // first "#" and no further: a second part would be taken for the next answer.
        return std::string("1Updating        planetary data#");
    }
    // The other classic clients read two texts after a date: the notice and a blank line.
    return "1Updating Planetary Data#" + std::string(16, ' ') + "#";
}

Answer Controller::guide(Call call) {
    // The direction, and the pulse's length in milliseconds, one to four digits.
    if (call.value.size() < 2 || call.value.size() > 5) {
        return std::nullopt;
    }
    const auto direction = directionOf(call.value[0]);
    const std::string_view digits = call.value.substr(1);
    if (!direction || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // With four digits at most the sum stays within 9999, so it cannot overflow. "n0500" gives
    // 500, a pulse of 0.5 seconds to the north.
    int milliseconds = 0;
    for (const char digit : digits) {
        milliseconds = milliseconds * 10 + (digit - '0');
    }
    mount_.guide(*direction, milliseconds / 1000.0);
    return silent;
}

Answer Controller::slewToTarget(Clock::TimePoint now) {
    const double altitude = horizontal(targetRightAscension_, targetDeclination_, now).first;
    // A target on the limit itself counts as above it, within the second of arc the line gives
    // positions to: the park position of some drivers is on the horizon.
    if (altitude > settings_.lowerLimit * 3600.0 - 1.0) {
        mount_.slewTo(targetRightAscension_, targetDeclination_);
        return std::string("0");
    }
    // Clients show only that the slew failed; the trace says why, with the site, which a
    // client that never sends one cannot show.
    const bool belowHorizon = altitude < 0.0;
    char degrees[32];
    std::snprintf(degrees, sizeof degrees, "%.1f\u00B0", altitude / 3600.0);
    // The horizon takes precedence over the limit as the reason. With a lower limit of 10, a
    // target at 5 degrees is refused for the limit (answer "2..."), one at -3 degrees for the
    // horizon (answer "1...").
    note_ = "GOTO refused: the target (altitude " + std::string(degrees) + ") is below the " +
            (belowHorizon ? std::string("horizon")
                          : "lower limit of " + std::to_string(settings_.lowerLimit) + "\u00B0") +
            " at " + describeSite();
    return std::string(belowHorizon ? "1Object Below Horizon#" : "2Object Below Higher#");
}

void Controller::aimAtHorizontalTarget(Clock::TimePoint now) {
    // The target is stored as a position on the sky, not as a direction. A later slewToTarget
    // works out its altitude again for its own time, so it can differ from the one set.
    const auto [rightAscension, declination] =
        equatorial(targetAltitude_ * 60.0, targetAzimuth_ * 60.0, now);
    targetRightAscension_ = rightAscension;
    targetDeclination_ = declination;
}

Answer Controller::setSiteName(std::size_t index, std::string_view name) {
    const bool valid = isValidSiteName(name);
    if (valid) {
        settings_.siteNames[index] = std::string(name);
    }
    return answerOf(valid);
}

double Controller::localSiderealSeconds(Clock::TimePoint now) const {
    // Sidereal time follows the site clock, not the host's time directly, so setting the date or
    // the UTC offset also shifts the altitudes computed here. Longitude is in arc-minutes, east
    // positive, and becomes degrees.
    const auto universal = universalTime(siteClock_.local(now), settings_.utcOffset);
    return localSiderealHours(universal, settings_.longitude / 60.0) * 3600.0;
}

std::pair<double, double> Controller::horizontal(double rightAscension, double declination,
                                                 Clock::TimePoint now) const {
    // Positive once the position is west of the meridian: 21600 seconds past it is a quarter turn,
    // pi / 2. It needs no wrapping, as only its sine and cosine are used.
    const double hourAngle = (localSiderealSeconds(now) - rightAscension) / 86400.0 * 2 * pi;
    const double latitude = settings_.latitude / 60.0 * pi / 180.0;
    const double delta = declination / 3600.0 * pi / 180.0;
    const double sineOfAltitude = std::sin(latitude) * std::sin(delta) +
                                  std::cos(latitude) * std::cos(delta) * std::cos(hourAngle);
    // Rounding can push the sum just past 1 near the zenith, where asin would give NaN.
    const double altitude = std::asin(std::clamp(sineOfAltitude, -1.0, 1.0));
    double azimuth = std::atan2(-std::cos(delta) * std::sin(hourAngle),
                                std::sin(delta) * std::cos(latitude) -
                                    std::cos(delta) * std::sin(latitude) * std::cos(hourAngle));
    // atan2 gives -pi to pi, with the western half negative. On the celestial equator at hour
    // angle pi / 2 it gives -pi / 2, which becomes 270 degrees, due west.
    if (azimuth < 0) {
        azimuth += 2 * pi;
    }
    constexpr double arcSecondsPerRadian = 180.0 * 3600.0 / pi;
    return {altitude * arcSecondsPerRadian, azimuth * arcSecondsPerRadian};
}

std::pair<double, double> Controller::equatorial(double altitude, double azimuth,
                                                 Clock::TimePoint now) const {
    constexpr double radiansPerArcSecond = pi / (180.0 * 3600.0);
    const double latitude = settings_.latitude / 60.0 * pi / 180.0;
    const double a = altitude * radiansPerArcSecond;
    const double z = azimuth * radiansPerArcSecond;
    // The same formula as for the altitude in horizontal(), with azimuth in the place of hour
    // angle.
    const double sineOfDeclination =
        std::sin(latitude) * std::sin(a) + std::cos(latitude) * std::cos(a) * std::cos(z);
    const double declination = std::asin(std::clamp(sineOfDeclination, -1.0, 1.0));
    // Hour angle, west positive.
    const double hourAngle =
        std::atan2(-std::sin(z) * std::cos(a), std::cos(latitude) * std::sin(a) -
                                                   std::sin(latitude) * std::cos(a) * std::cos(z));
    // fmod keeps the sign of its first argument, so a negative result still needs a full day
    // added. At sidereal time 3600 a point due west on the horizon has hour angle 21600: 3600 -
    // 21600 = -18000, which becomes 68400 (19 hours).
    double rightAscension =
        std::fmod(localSiderealSeconds(now) - hourAngle / (2 * pi) * 86400.0, 86400.0);
    if (rightAscension < 0) {
        rightAscension += 86400.0;
    }
    return {rightAscension, declination / radiansPerArcSecond};
}

std::string Controller::rightAscensionText(double seconds) const {
    return longPrecision_ ? formatRightAscension(seconds) : formatRightAscensionShort(seconds);
}

std::string Controller::declinationText(double arcSeconds) const {
    return longPrecision_ ? formatDeclination(arcSeconds, '\xDF')
                          : formatDeclinationShort(arcSeconds, '\xDF');
}

Answer Controller::setUserObject(Call call) {
    // The number, "=" and the data.
    const std::size_t equals = call.value.find('=');
    if (equals == std::string_view::npos) {
        return setRefused;
    }
    const auto number = parseObjectNumber(call.value.substr(0, equals), userObjectCount);
    const std::string_view data = call.value.substr(equals + 1);
    // Empty data skips the validity check, so "01=" clears object 1. The split is at the first
    // "="; a later one stays in the data and is left to isValidUserObject.
    if (!number || (!data.empty() && !isValidUserObject(data))) {
        return setRefused;
    }
    userObjects_[*number - 1] = std::string(data);
    return setDone;
}

std::string Controller::keep() {
    // Both building the text and storing it are covered, so a std::exception from either becomes a
    // refusal instead of leaving handle().
    try {
        store_.save(writeStateText(saved_));
        return setDone;
    } catch (const std::exception& error) {
        // The line protocol can only say "0"; the reason goes to whoever runs the simulator.
        if (warn_) {
            warn_(std::string("saving the state failed: ") + error.what());
        }
        return setRefused;
    }
}

} // namespace mountsim
