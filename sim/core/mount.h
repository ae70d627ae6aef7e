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
    double trackingRate = 1.0; // the drive's speed as a fraction of the sky's turn
};

// Where the mount points and how it moves. Motion is integrated lazily: every command first
// brings the position up to the time it arrived, so a change of rate or drive takes effect
// from that moment.
class Mount {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    explicit Mount(TimePoint now);

    void advanceTo(TimePoint now, const DriveSetup& setup);

    // A move or a stop of either kind also ends a slew.
    void move(Direction direction);
    void stop(Direction direction);
    void stopAll();
    void setRate(SlewRate rate) { rate_ = rate; }
    // Back to the start position with counters at zero, motion stopped.
    void home();
    // Turns both axes towards the position at their top speed, each the shorter way, then
    // tracks there. Ends any move.
    void slewTo(double rightAscensionSeconds, double declinationArcSeconds);
    // Takes the position as where the mount points, without turning the axes: the counters
    // keep their counts. Ends a slew.
    void sync(double rightAscensionSeconds, double declinationArcSeconds);
    // Moves one axis at the guide rate for `seconds`, then stops it on its own. A move or a
    // stop of that axis ends it; the other axis may guide at the same time.
    void guide(Direction direction, double seconds);
    // Slews to the position and stops tracking there: parked until a move, a slew or unpark().
    // A stop before arrival ends the park as it ends a slew.
    void park(double rightAscensionSeconds, double declinationArcSeconds);
    void unpark();

    SlewRate rate() const { return rate_; }
    bool slewing() const { return slewing_; }
    bool moving() const {
        return raMotion_ != 0 || decMotion_ != 0 || slewing_ || raGuideLeft_ > 0.0 ||
               decGuideLeft_ > 0.0;
    }
    bool parked() const { return parked_; }
    double rightAscensionSeconds() const { return rightAscension_; }
    double declinationArcSeconds() const { return declination_; }
    long long raPulses() const;
    long long decPulses() const;

private:
    void slew(double elapsed, const DriveSetup& setup);
    void guideStep(double elapsed, const DriveSetup& setup);
    void endGuide(Direction direction);
    void turnRightAscensionAxis(double eastArcSeconds);
    void turnDeclinationAxis(double northArcSeconds);

    TimePoint last_;
    SlewRate rate_ = SlewRate::Slew;
    int raMotion_ = 0;            // +1 east (right ascension grows), -1 west
    int decMotion_ = 0;           // +1 north
    double rightAscension_ = 0.0; // seconds of time, [0, 86400)
    double declination_ = 0.0;    // arc-seconds, [-324000, 324000]
    double raPulses_ = 0.0;       // axis turn in pulses, westward positive
    double decPulses_ = 0.0;      // northward positive
    bool slewing_ = false;
    bool parking_ = false; // the slew running ends in the park
    bool parked_ = false;
    int raGuide_ = 0; // direction of a guide pulse, as raMotion_
    int decGuide_ = 0;
    double raGuideLeft_ = 0.0; // seconds
    double decGuideLeft_ = 0.0;
    double targetRightAscension_ = 0.0; // of the slew, as the position
    double targetDeclination_ = 0.0;
};

// Axis speed in arc-seconds per second for a rate and the axis's top-speed entry.
double axisSpeed(SlewRate rate, int topSpeedEntry);

} // namespace mountsim
