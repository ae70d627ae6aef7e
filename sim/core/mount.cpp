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
    guideStep(elapsed, setup);
    // The drive turns the axis westward with the sky; whatever it falls short of the sky's
    // turn (all of it with the drive stopped or parked) shows as right ascension drifting.
    const double rate = setup.siderealDrive && !parked_ ? setup.trackingRate : 0.0;
    raPulses_ += siderealArcSecondsPerSecond * rate * elapsed * pulsesPerArcSecond;
    rightAscension_ =
        wrappedDay(rightAscension_ + siderealSecondsPerSecond * (1.0 - rate) * elapsed);
    turnDeclinationAxis(decMotion_ * axisSpeed(rate_, setup.decTopSpeed) * elapsed);
}

void Mount::guideStep(double elapsed, const DriveSetup& setup) {
    // A pulse runs for its own time only, however long the step since the last command.
    const double raTime = std::min(elapsed, raGuideLeft_);
    const double decTime = std::min(elapsed, decGuideLeft_);
    turnRightAscensionAxis(raGuide_ * axisSpeed(SlewRate::Guide, setup.raTopSpeed) * raTime);
    turnDeclinationAxis(decGuide_ * axisSpeed(SlewRate::Guide, setup.decTopSpeed) * decTime);
    raGuideLeft_ = std::max(0.0, raGuideLeft_ - elapsed);
    decGuideLeft_ = std::max(0.0, decGuideLeft_ - elapsed);
    raGuide_ = raGuideLeft_ > 0.0 ? raGuide_ : 0;
    decGuide_ = decGuideLeft_ > 0.0 ? decGuide_ : 0;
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
    if (!slewing_ && parking_) {
        parking_ = false;
        parked_ = true;
    }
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
    stopAll();
    parked_ = false;
    targetRightAscension_ = rightAscensionSeconds;
    targetDeclination_ = declinationArcSeconds;
    slewing_ = true;
}

void Mount::park(double rightAscensionSeconds, double declinationArcSeconds) {
    slewTo(rightAscensionSeconds, declinationArcSeconds);
    parking_ = true;
}

void Mount::unpark() {
    parked_ = false;
}

void Mount::guide(Direction direction, double seconds) {
    slewing_ = false;
    parking_ = false;
    parked_ = false;
    const bool rightAscension = direction == Direction::East || direction == Direction::West;
    const int sense = direction == Direction::North || direction == Direction::East ? 1 : -1;
    // A manual move of the same axis gives way to the pulse.
    (rightAscension ? raMotion_ : decMotion_) = 0;
    (rightAscension ? raGuide_ : decGuide_) = sense;
    (rightAscension ? raGuideLeft_ : decGuideLeft_) = seconds;
}

void Mount::endGuide(Direction direction) {
    const bool rightAscension = direction == Direction::East || direction == Direction::West;
    const int sense = direction == Direction::North || direction == Direction::East ? 1 : -1;
    int& guide = rightAscension ? raGuide_ : decGuide_;
    if (guide == sense) {
        guide = 0;
        (rightAscension ? raGuideLeft_ : decGuideLeft_) = 0.0;
    }
}

void Mount::sync(double rightAscensionSeconds, double declinationArcSeconds) {
    slewing_ = false;
    parking_ = false;
    rightAscension_ = rightAscensionSeconds;
    declination_ = declinationArcSeconds;
}

void Mount::move(Direction direction) {
    slewing_ = false;
    parking_ = false;
    parked_ = false;
    switch (direction) {
    case Direction::North:
    case Direction::South:
        decGuide_ = 0;
        decGuideLeft_ = 0.0;
        break;
    case Direction::East:
    case Direction::West:
        raGuide_ = 0;
        raGuideLeft_ = 0.0;
        break;
    }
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
    parking_ = false;
    endGuide(direction);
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
    parking_ = false;
    raMotion_ = 0;
    decMotion_ = 0;
    raGuide_ = 0;
    decGuide_ = 0;
    raGuideLeft_ = 0.0;
    decGuideLeft_ = 0.0;
}

void Mount::home() {
    stopAll();
    parked_ = false;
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
