#pragma once

#include "clock.h"
#include "commands.h"
#include "mount.h"
#include "saved_state.h"
#include "site_clock.h"
#include "state_store.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mountsim {

// The text the simulator gives as its own product name and version.
constexpr std::string_view productName = "MOUNTSIM";
constexpr std::string_view productVersion = "1.0";

// The tracking frequency of the sky's turn: 60 Hz turns the axis once in a solar day.
constexpr double siderealFrequency = 60.0 * 1.0027379093;
// The moon's mean westward turn across the sky: 14.685" a second against the stars' 15.041".
constexpr double lunarFrequency = siderealFrequency * 14.685 / 15.041;

// The simulated controller: takes one command text (what stands between ":" and "#") and
// gives the bytes of its answer. Pure logic: time comes from the injected clock, the saved
// state goes through the injected store. The commands and their handlers are the rows of
// command_table.cpp; what is longer than a row is here.
class Controller {
public:
    // Loads the saved state from `store` (throws if the store cannot be read). `warn` hears
    // of ignored state-file lines and failed saves.
    // `dialect` is the one handle(command) answers in.
    Controller(const Clock& clock, StateStore& store, Warn warn = {},
               Dialect dialect = Dialect::Native);

    Answer handle(std::string_view command);
    Answer handle(std::string_view command, Dialect dialect);

    // The answer to the lone 0x06 byte: the alignment mode, "P" polar (as at start), "A"
    // alt-azimuth or "L" land, as the last of ":AP#", ":AA#", ":AL#" chose. The mount moves
    // as a polar mount whatever it says.
    std::string alignment() const { return std::string(1, alignmentMode_); }

    // Makes this the site in use (arc-minutes east and north), as the site commands would.
    void useSite(int eastArcMinutes, int northArcMinutes);
    // The site in use as people read it ("135°E 35°N").
    std::string describeSite() const;

    // What the last command did that its answer cannot say (why a GOTO was refused), for the
    // trace; empty if nothing.
    std::string takeNote() { return std::exchange(note_, {}); }

private:
    // The command table's handlers reach the state they answer from.
    friend std::span<const Command> commands();

    // ":Mg", the direction and the pulse's length in milliseconds; unknown in another form.
    Answer guide(Call call);
    // ":SC", the date; the classic answer depends on a blank before it.
    Answer setDate(std::string_view value, Clock::TimePoint now, Dialect dialect);
    // ":SM" to ":SP", the name of site index + 1.
    Answer setSiteName(std::size_t index, std::string_view name);
    // ":&Un=data".
    Answer setUserObject(Call call);
    Answer slewToTarget(Clock::TimePoint now);
    // Points the target at the altitude and azimuth :Sa and :Sz set, as the sky stands now.
    void aimAtHorizontalTarget(Clock::TimePoint now);
    // The drive turns with the sky: sidereal drive on and not in land mode (:AL#).
    bool driveRuns() const;
    double localSiderealSeconds(Clock::TimePoint now) const;
    // Altitude and azimuth (north 0, east 90) of a position, in arc-seconds.
    std::pair<double, double> horizontal(double rightAscension, double declination,
                                         Clock::TimePoint now) const;
    // The inverse: right ascension (seconds of time) and declination (arc-seconds) of a point
    // at an altitude and azimuth given in arc-seconds.
    std::pair<double, double> equatorial(double altitude, double azimuth,
                                         Clock::TimePoint now) const;
    std::string rightAscensionText(double seconds) const;
    std::string declinationText(double arcSeconds) const;
    DriveSetup driveSetup() const;
    // Writes the saved state to the store; "1", or "0" if the store failed.
    std::string keep();

    const Clock& clock_;
    StateStore& store_;
    Warn warn_;
    Dialect dialect_;
    SavedState saved_;
    Settings settings_;
    UserObjects userObjects_;
    BaseConstants constants_;
    SiteClock siteClock_;
    Mount mount_;
    double targetRightAscension_ = 0.0; // seconds of time
    double targetDeclination_ = 0.0;    // arc-seconds
    int targetAltitude_ = 0;            // arc-minutes, as :Sa last set it
    int targetAzimuth_ = 0;             // arc-minutes, as :Sz last set it (north 0, east 90)
    bool longPrecision_ = true;         // the form of :GR# :GD# :Gr# :Gd#, toggled by :U#
    double trackingFrequency_;          // hertz, what the drive runs at (:GT#)
    double customFrequency_;            // hertz, set by :ST, used after :TM#
    char alignmentMode_ = 'P';
    std::string note_;
};

} // namespace mountsim
