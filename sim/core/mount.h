#pragma once

#include <chrono>

namespace mountsim {

enum class Direction { North, South, East, West };

// The four LX200 slew rates: ":RS#", ":RM#", ":RC#", ":RG#".
enum class SlewRate { Slew, Find, Centre, Guide };

// What the motion depends on besides the commands, taken from the settings.
struct DriveSetup {
    int raTopSpeed = 40; // speed-table entry 1..50 of each axis, sets the fastest rate
    int decTopSpeed = 40;
    bool siderealDrive = true; // false: the right-ascension axis stands still
};

// Where the mount points and how it moves. Motion is integrated lazily: every command first
// brings the position up to the time it arrived, so a change of rate or drive takes effect
// from that moment.
class Mount {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    explicit Mount(TimePoint now);

    void advanceTo(TimePoint now, const DriveSetup& setup);

    void move(Direction direction);
    void stop(Direction direction);
    void stopAll();
    void setRate(SlewRate rate) { rate_ = rate; }
    // Back to the start position with counters at zero, motion stopped.
    void home();

    SlewRate rate() const { return rate_; }
    bool moving() const { return raMotion_ != 0 || decMotion_ != 0; }
    double rightAscensionSeconds() const { return rightAscension_; }
    double declinationArcSeconds() const { return declination_; }
    long long raPulses() const;
    long long decPulses() const;

private:
    TimePoint last_;
    SlewRate rate_ = SlewRate::Slew;
    int raMotion_ = 0;            // +1 east (right ascension grows), -1 west
    int decMotion_ = 0;           // +1 north
    double rightAscension_ = 0.0; // seconds of time, [0, 86400)
    double declination_ = 0.0;    // arc-seconds, [-324000, 324000]
    double raPulses_ = 0.0;       // axis turn in pulses, westward positive
    double decPulses_ = 0.0;      // northward positive
};

// Axis speed in arc-seconds per second for a rate and the axis's top-speed entry.
double axisSpeed(SlewRate rate, int topSpeedEntry);

} // namespace mountsim
