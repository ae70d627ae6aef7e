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

    const double raTurn = raMotion_ * axisSpeed(rate_, setup.raTopSpeed) * elapsed;
    // Turning the axis east moves the pointing to larger right ascension.
    rightAscension_ += raTurn / 15.0;
    raPulses_ -= raTurn * pulsesPerArcSecond;
    if (setup.siderealDrive) {
        raPulses_ += siderealArcSecondsPerSecond * elapsed * pulsesPerArcSecond;
    } else {
        // With the drive stopped the axis stands while the sky turns past it.
        rightAscension_ += siderealSecondsPerSecond * elapsed;
    }
    rightAscension_ = std::fmod(rightAscension_, dayOfTime);
    if (rightAscension_ < 0) {
        rightAscension_ += dayOfTime;
    }

    const double wanted = declination_ + decMotion_ * axisSpeed(rate_, setup.decTopSpeed) * elapsed;
    const double reached = std::clamp(wanted, -poleArcSeconds, poleArcSeconds);
    decPulses_ += (reached - declination_) * pulsesPerArcSecond;
    declination_ = reached;
}

void Mount::move(Direction direction) {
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
    // A stop ends only the motion it names, as ":Qe#" leaves a westward move running.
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
