#include "mount.h"

#include <algorithm>
#include <cmath>

namespace mountsim {

namespace {

constexpr double siderealArcSecondsPerSecond = 15.041067; // the sky's turn
constexpr double siderealSecondsPerSecond = 1.0027379093; // sidereal time against SI time
constexpr double dayOfTime = 86400.0;
constexpr double poleArcSeconds = 90.0 * 3600.0;
// One full-step pulse per arc-second of axis turn: an easy gear for reading the counters.
constexpr double pulsesPerArcSecond = 1.0;

double wrappedDay(double seconds) {
    seconds = std::fmod(seconds, dayOfTime);
    return seconds < 0 ? seconds + dayOfTime : seconds;
}

} // namespace

double axisSpeed(SlewRate rate, int topSpeedEntry) {
    switch (rate) {
    case SlewRate::Slew:
        // Entry n of the speed table turns the axis at n tenths of a degree per second.
        return topSpeedEntry * 360.0;
    case SlewRate::Find:
        return 30.0 * siderealArcSecondsPerSecond;
    case SlewRate::Centre:
        return 8.0 * siderealArcSecondsPerSecond;
    case SlewRate::Guide:
        return 0.5 * siderealArcSecondsPerSecond;
    }
    return 0.0;
}

Mount::Mount(TimePoint now) : last_(now) {}

void Mount::advanceTo(TimePoint now, const DriveSetup& setup) {
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    last_ = std::max(last_, now);
    if (elapsed <= 0.0) {
        return;
    }

    if (slewing_) {
        slew(elapsed, setup);
    }
    turnRightAscensionAxis(raMotion_ * axisSpeed(rate_, setup.raTopSpeed) * elapsed);
    if (setup.siderealDrive) {
        raPulses_ += siderealArcSecondsPerSecond * elapsed * pulsesPerArcSecond;
    } else {
        // With the drive stopped the axis stands while the sky turns past it.
        rightAscension_ = wrappedDay(rightAscension_ + siderealSecondsPerSecond * elapsed);
    }
    turnDeclinationAxis(decMotion_ * axisSpeed(rate_, setup.decTopSpeed) * elapsed);
}

void Mount::slew(double elapsed, const DriveSetup& setup) {
    // Each axis closes its gap at its own top speed; the move is linear, so however long the
    // step, stopping at the target gives the same position as small steps would.
    const double raReach = axisSpeed(SlewRate::Slew, setup.raTopSpeed) * elapsed;
    double raGap = std::fmod(targetRightAscension_ - rightAscension_, dayOfTime);
    if (raGap > dayOfTime / 2) {
        raGap -= dayOfTime;
    } else if (raGap <= -dayOfTime / 2) {
        raGap += dayOfTime;
    }
    const double raGapArcSeconds = raGap * 15.0;
    const bool raThere = std::fabs(raGapArcSeconds) <= raReach;
    turnRightAscensionAxis(std::clamp(raGapArcSeconds, -raReach, raReach));
    if (raThere) {
        rightAscension_ = targetRightAscension_;
    }

    const double decReach = axisSpeed(SlewRate::Slew, setup.decTopSpeed) * elapsed;
    const double decGap = targetDeclination_ - declination_;
    const bool decThere = std::fabs(decGap) <= decReach;
    turnDeclinationAxis(std::clamp(decGap, -decReach, decReach));
    if (decThere) {
        declination_ = targetDeclination_;
    }
    slewing_ = !(raThere && decThere);
}

void Mount::turnRightAscensionAxis(double eastArcSeconds) {
    // Turning the axis east moves the pointing to larger right ascension.
    rightAscension_ = wrappedDay(rightAscension_ + eastArcSeconds / 15.0);
    raPulses_ -= eastArcSeconds * pulsesPerArcSecond;
}

void Mount::turnDeclinationAxis(double northArcSeconds) {
    const double reached =
        std::clamp(declination_ + northArcSeconds, -poleArcSeconds, poleArcSeconds);
    decPulses_ += (reached - declination_) * pulsesPerArcSecond;
    declination_ = reached;
}

void Mount::slewTo(double rightAscensionSeconds, double declinationArcSeconds) {
    raMotion_ = 0;
    decMotion_ = 0;
    targetRightAscension_ = rightAscensionSeconds;
    targetDeclination_ = declinationArcSeconds;
    slewing_ = true;
}

void Mount::sync(double rightAscensionSeconds, double declinationArcSeconds) {
    slewing_ = false;
    rightAscension_ = rightAscensionSeconds;
    declination_ = declinationArcSeconds;
}

void Mount::move(Direction direction) {
    slewing_ = false;
    switch (direction) {
    case Direction::North:
        decMotion_ = 1;
        break;
    case Direction::South:
        decMotion_ = -1;
        break;
    case Direction::East:
        raMotion_ = 1;
        break;
    case Direction::West:
        raMotion_ = -1;
        break;
    }
}

void Mount::stop(Direction direction) {
    // A stop ends only the move it names, as ":Qe#" leaves a westward move running.
    slewing_ = false;
    switch (direction) {
    case Direction::North:
        decMotion_ = decMotion_ == 1 ? 0 : decMotion_;
        break;
    case Direction::South:
        decMotion_ = decMotion_ == -1 ? 0 : decMotion_;
        break;
    case Direction::East:
        raMotion_ = raMotion_ == 1 ? 0 : raMotion_;
        break;
    case Direction::West:
        raMotion_ = raMotion_ == -1 ? 0 : raMotion_;
        break;
    }
}

void Mount::stopAll() {
    slewing_ = false;
    raMotion_ = 0;
    decMotion_ = 0;
}

void Mount::home() {
    stopAll();
    rightAscension_ = 0.0;
    declination_ = 0.0;
    raPulses_ = 0.0;
    decPulses_ = 0.0;
}

long long Mount::raPulses() const {
    return std::llround(raPulses_);
}

long long Mount::decPulses() const {
    return std::llround(decPulses_);
}

} // namespace mountsim
