#include "controller.h"

#include "build_info.h"
#include "catalogue.h"
#include "sidereal.h"
#include "text_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mountsim {

// Answer table. Commands are shown framed; "#" before ":" may be sent or left out. A set
// answers "1", or "0" for a malformed or out-of-range value, and changes nothing then.
// A query answers in the form of its set, closed by "#". Anything else answers nothing.
//
// LX200 set
//   :Mn# :Ms# :Me# :Mw#    start moving north/south/east/west at the rate     (no answer)
//   :Qn# :Qs# :Qe# :Qw#    stop that motion (only if it is the one running)   (no answer)
//   :Q#                    stop all motion                                     (no answer)
//   :RS# :RM# :RC# :RG#    rate: top speed (entry n of the speed table turns the axis at
//                          n/10 degree per second, 4 deg/s as standard), 30x, 8x, 0.5x
//                          sidereal; the rate is Slew at power-up, so a short jog shows
//                                                                              (no answer)
//   :FF# :FS# :F+# :F-# :FQ#  focuser: there is no focuser to move             (no answer)
//   :GR#                   right ascension                     HH:MM:SS#
//   :GD#                   declination, 0xDF as degree sign    sDD<DF>MM:SS#
//   :GVP# / :GVN#          product name / version              MOUNTSIM# / 1.0#
//   :GVF#                  firmware text                       MOUNTSIM V1.0#
//   :GVD# / :GVT#          build date / time                   Mmm DD YYYY# / HH:MM:SS#
//   :GS#                   local sidereal time                 HH:MM:SS#
//   :SLHH:MM:SS# / :GL#    local time of day (runs)            1|0 / HH:MM:SS#
//   :SCMM/DD/YY# / :GC#    local date (YY 69..99 = 19YY)       1|0 / MM/DD/YY#
//   :&SgDDD*MM# / :Gg#     longitude east (360 - west)         1|0 / DDD*MM#
//   :StsDD*MM# / :Gt#      latitude                            1|0 / sDD*MM#
//   :&SGsHH.H# / :GG#      local time minus universal time     1|0 / sHH.H#
//   <0x06>                 alignment mode (a lone byte, no framing)  P | A | L
// LX200 pointing
//   :SrHH:MM:SS# :SrHH:MM.T#          target right ascension       1|0
//   :SdsDD*MM:SS# :SdsDD*MM#          target declination (* or 0xDF) 1|0
//   :Gr# / :Gd#            target, in the precision of :GR#    as :GR# / :GD#
//   :U#                    toggle long (start) / short precision of :GR# :GD# :Gr# :Gd#;
//                          short is HH:MM.T# and sDD<DF>MM#    (no answer)
//   :SasDD*MM# :SzDDD*MM#  target altitude / azimuth (north 0): the target becomes the point
//                          there as the sky stands now                    1|0
//   :MS#                   slew to the target at the top speed of each axis, then track
//                          0, or (and no slew) 1Object Below Horizon# below the horizon,
//                          2Object Below Higher# above it but below the lower limit (:So)
//   :CM#                   the target becomes the position; the counters stay
//                                                              0#
//   :D#                    slewing?                            <7F># | #
//   Any move or stop (:Mn# ... :Q# :Qn# ... :*S# :*I#) ends a slew.
// LX200 site queries of planetarium programs
//   :Gc#                   clock format                        24#
//   :GT#                   tracking frequency, truncated       TT.T# (00.0# stopped, parked)
//   :STTT.T#               tracking frequency 56.4..60.2 Hz    1|0
//   :TQ# :TS# :TL# :TM#    sidereal / solar / lunar / last :ST rate       (no answer)
//   :W1# ... :W4#          use site n's longitude and latitude             (no answer)
//   :AP# :AA# :AL#         alignment mode polar / alt-az / land (0x06's answer); land
//                          stops the drive until :AP# or :AA#                (no answer)
//   :GA# / :GZ#            altitude / azimuth (north 0)        sDD<DF>MM'SS# / DDD<DF>MM'SS#
//   :Mg{n,s,e,w}DDDD#      guide pulse of DDDD ms at the guide rate        (no answer)
//   :hP# / :hW#            park (slew to the pole on the meridian, stop tracking) / unpark
//                                                                          (no answer)
//   :I#                    start afresh as at power-on: stop, unpark, track, polar
//                                                                          (no answer)
//   :SosDD*# / :Go#        lower elevation limit, -90..+90 degrees  1|0 / sDD*#
//   :ShDD# / :Gh#          upper elevation limit (kept, not enforced)  1|0 / sDD*#
//   A set command ("S" and a letter, not SM..SP) may have blanks before its value.
//   :SMname# ... :SPname# / :GM# ... :GP#  site names 1-4, at most 15 bytes, kept with the
//                          settings                            1|0 / name#
//   :SgDDD*MM#             longitude west positive (also D:MM, :SS)   1|0
//   :SGsHH.H#              universal time minus local time (also sHH:MM, HHH:MM)   1|0
// Dialect classic (--dialect classic) answers instead
//   :Gg#                   longitude west positive, east negative      sDDD*MM#
//   :GG#                   universal time minus local time             sHH.H#
//   :SCMM/DD/YY#           1Updating Planetary Data#<16 blanks>#  (0 if refused)
//   :SC MM/DD/YY#          1Updating<8 blanks>planetary data#  (one part: the one client
//                          that writes the blank reads only up to the first "#")
// "*" set (no published meaning; chosen for the simulator)
//   :*V#                   version text                        MOUNTSIM V1.0#
//   :*G#                   status: drive mode as /SS, rate letter S/M/C/G,
//                          1 if moving                         <d><r><m>#, e.g. 1S0#
//   :*R# / :*D#            as :GR# / :GD#
//   :*A#                   both                                HH:MM:SS sDD<DF>MM:SS#
//   :*X# / :*Y#            as :/XR# / :/XD#
//   :*I#                   home: stop, RA 00:00:00, Dec +00:00:00, counters 0    1
//   :*S#                   stop all motion                                     (no answer)
//   :*Q#                   moving?                                              1# | 0#
// Controller's own settings (kept by :/NEW#)
//   :/SBn# / :/SB#         serial speed 0 = 4800, 1 = 9600 bit/s   1|0 / n#
//   :/IRn# :/IDn#          motor reversal RA / Dec, 0..1           1|0 / n#
//   :/PDn#                 declination power-down, 0..1            1|0 / n#
//   :/SSn#                 sidereal drive: 0 stop, 1 north, 2 south hemisphere;
//                          with 0 the right ascension drifts with the sky   1|0 / n#
//   :/KYn#                 key mode, 0..1                          1|0 / n#
//   :/TMhhhh#              control duration, 1/100 s, hex          1|0 / HHHH#
//   :/BRhhhh# :/BDhhhh#    backlash RA / Dec, 0000..012C           1|0 / HHHH#
//   :/XR# :/XD#            motor pulse counter since start, one pulse per arc-second of
//                          axis turn; RA counts westward (the drive's way), Dec northward;
//                          wraps at 10^8                           sNNNNNNNN#
//   :/NEW#                 keep the settings in the state file     1 (0 if it cannot)
//   :/RESET#               standard settings (file untouched)      1
// Tables and constants
//   :&HSRnn# :&HSDnn#      top-speed entry 01..50 RA / Dec         1|0 / nn#
//   :&LMn#                 Messier object n = 1..110, J2000        HH:MM:SS sDD:MM:SS Mn#
//                          (0 for another number)
//   :&Un=data#             user object n = 1..32; data is "HH:MM:SS sDD:MM:SS" and an
//                          optional blank and comment, at most 64 bytes; empty clears  1|0
//   :&LUn#                 user object n                           data# (# if empty; 0 for
//                                                                  another number)
//   :&URESET# / :&UNEW#    clear all user objects / keep them      1 / 1|0
//   :&XRAdddddddd# :&XDECdddddddd#  base constant, 00000001..99999999  1|0
//   :&XRA# :&XDEC#         base constant                           dddddddd#
//   :&XNEW# / :&XRESET#    keep both constants / back to the kept ones   1|0 / 1

namespace {

std::string closed(std::string text) {
    return text.append("#");
}

const std::string setDone = "1";
const std::string setRefused = "0";
const std::string silent;

std::string answerOf(bool done) {
    return done ? setDone : setRefused;
}

constexpr double pi = 3.14159265358979323846;

// The tracking frequency of the sky's turn: 60 Hz turns the axis once in a solar day.
constexpr double siderealFrequency = 60.0 * 1.0027379093;
// The moon's mean westward turn across the sky: 14.685" a second against the stars' 15.041".
constexpr double lunarFrequency = siderealFrequency * 14.685 / 15.041;

// The set commands of the classic protocol ("S" and a letter) take a blank between the code
// and the value as well ("St +40*45"); a site name ("SM" ... "SP") is taken as sent, and a
// date ("SC") keeps its blank for setDate, whose answer depends on it.
std::string_view withoutBlankAfterCode(std::string_view command, std::string& buffer) {
    if (command.size() < 3 || command[0] != 'S' || command[2] != ' ' ||
        std::string_view("MNOPC").find(command[1]) != std::string_view::npos) {
        return command;
    }
    const std::size_t value = command.find_first_not_of(' ', 2);
    buffer.assign(command.substr(0, 2));
    if (value != std::string_view::npos) {
        buffer.append(command.substr(value));
    }
    return buffer;
}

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

std::string_view dialectName(Dialect dialect) {
    return dialect == Dialect::Classic ? "classic" : "native";
}

Controller::Controller(const Clock& clock, StateStore& store, Warn warn, Dialect dialect)
    : clock_(clock), store_(store), warn_(std::move(warn)), dialect_(dialect),
      saved_(readStateText(store_.load(), warn_)), settings_(saved_.settings),
      userObjects_(saved_.userObjects), constants_(saved_.constants),
      siteClock_(settings_.utcOffset), mount_(clock_.now()), trackingFrequency_(siderealFrequency),
      customFrequency_(siderealFrequency) {}

Answer Controller::handle(std::string_view command) {
    return handle(command, dialect_);
}

Answer Controller::handle(std::string_view received, Dialect dialect) {
    note_.clear();
    const Clock::TimePoint now = clock_.now();
    mount_.advanceTo(now, driveSetup());
    std::string buffer;
    const std::string_view command = withoutBlankAfterCode(received, buffer);
    if (command.empty()) {
        return std::nullopt;
    }
    switch (command.front()) {
    case '/':
        return handleOwnSettings(command);
    case '&':
        return handleTables(command);
    case '*':
        return handleExtra(command);
    default:
        return handleLx200(command, now, dialect);
    }
}

DriveSetup Controller::driveSetup() const {
    return DriveSetup{settings_.raTopSpeed, settings_.decTopSpeed, driveRuns(),
                      trackingFrequency_ / siderealFrequency};
}

bool Controller::driveRuns() const {
    // In land mode a mount points at the landscape: nothing to track.
    return settings_.siderealDrive != 0 && alignmentMode_ != 'L';
}

void Controller::useSite(int eastArcMinutes, int northArcMinutes) {
    settings_.longitude = eastArcMinutes;
    settings_.latitude = northArcMinutes;
}

std::string Controller::describeSite() const {
    return siteText(settings_.longitude, settings_.latitude);
}

Answer Controller::handleSettingField(std::string_view command) {
    for (const SettingField& field : settingFields()) {
        int& value = settings_.*field.member;
        if (command == field.queryCode) {
            return closed(field.format(value));
        }
        if (command.starts_with(field.setCode)) {
            const auto parsed = field.parse(command.substr(field.setCode.size()));
            if (parsed) {
                value = *parsed;
            }
            return answerOf(parsed.has_value());
        }
    }
    return std::nullopt;
}

Answer Controller::handleLx200(std::string_view command, Clock::TimePoint now, Dialect dialect) {
    static const struct {
        std::string_view code;
        Direction direction;
    } directions[] = {{"n", Direction::North},
                      {"s", Direction::South},
                      {"e", Direction::East},
                      {"w", Direction::West}};
    for (const auto& entry : directions) {
        if (command.size() == 2 && command.substr(1) == entry.code) {
            if (command.front() == 'M') {
                mount_.move(entry.direction);
                return silent;
            }
            if (command.front() == 'Q') {
                mount_.stop(entry.direction);
                return silent;
            }
        }
    }
    if (command == "Q") {
        mount_.stopAll();
        return silent;
    }
    static const struct {
        std::string_view code;
        SlewRate rate;
    } rates[] = {{"RS", SlewRate::Slew},
                 {"RM", SlewRate::Find},
                 {"RC", SlewRate::Centre},
                 {"RG", SlewRate::Guide}};
    for (const auto& entry : rates) {
        if (command == entry.code) {
            mount_.setRate(entry.rate);
            return silent;
        }
    }
    for (const std::string_view focuser : {"FF", "FS", "F+", "F-", "FQ"}) {
        if (command == focuser) {
            // There is no focuser to move.
            return silent;
        }
    }
    if (command == "GR") {
        return closed(rightAscensionText(mount_.rightAscensionSeconds()));
    }
    if (command == "GD") {
        return closed(declinationText(mount_.declinationArcSeconds()));
    }
    if (command == "GVP") {
        return closed(std::string(productName));
    }
    if (command == "GVN") {
        return closed(std::string(productVersion));
    }
    if (command == "GS") {
        const auto seconds = static_cast<long long>(std::floor(localSiderealSeconds(now)));
        return closed(formatTimeOfDay(std::chrono::seconds(seconds % 86400)));
    }
    if (command == "GL") {
        return closed(formatTimeOfDay(siteClock_.timeOfDay(now)));
    }
    if (command == "GC") {
        return closed(formatDate(siteClock_.date(now)));
    }
    if (command.starts_with("SL")) {
        const auto timeOfDay = parseTimeOfDay(command.substr(2));
        if (timeOfDay) {
            siteClock_.setTimeOfDay(now, *timeOfDay);
        }
        return answerOf(timeOfDay.has_value());
    }
    if (command.starts_with("SC")) {
        return setDate(command.substr(2), now, dialect);
    }
    if (dialect == Dialect::Classic && command == "Gg") {
        return closed(formatWestLongitude(settings_.longitude));
    }
    if (dialect == Dialect::Classic && command == "GG") {
        return closed(formatUtcMinusLocal(settings_.utcOffset));
    }
    if (Answer answer = handlePointing(command, now)) {
        return answer;
    }
    if (Answer answer = handleClassicSite(command)) {
        return answer;
    }
    if (Answer answer = handleMeade(command, now)) {
        return answer;
    }
    return handleSettingField(command);
}

Answer Controller::setDate(std::string_view value, Clock::TimePoint now, Dialect dialect) {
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

Answer Controller::handleMeade(std::string_view command, Clock::TimePoint now) {
    if (command == "GVD") {
        return closed(buildDate());
    }
    if (command == "GVT") {
        return closed(buildTime());
    }
    if (command == "GVF") {
        return closed(std::string(productName) + " V" + std::string(productVersion));
    }
    if (command == "GA" || command == "GZ") {
        const auto [altitude, azimuth] =
            horizontal(mount_.rightAscensionSeconds(), mount_.declinationArcSeconds(), now);
        return closed(command == "GA" ? formatAltitude(altitude, '\xDF', longPrecision_)
                                      : formatAzimuth(azimuth, '\xDF', longPrecision_));
    }
    if (command.size() == 2 && command[0] == 'W' && command[1] >= '1' && command[1] <= '4') {
        selectSite(settings_, command[1] - '0');
        return silent;
    }
    if (command.starts_with("ST")) {
        // Sets the custom rate and tracks at it (drivers follow with ":TM#" anyway).
        const auto hertz = parseTrackingFrequency(command.substr(2));
        if (hertz) {
            customFrequency_ = *hertz;
            trackingFrequency_ = *hertz;
        }
        return answerOf(hertz.has_value());
    }
    static const struct {
        std::string_view code;
        double hertz; // 0: the custom rate
    } trackingRates[] = {
        {"TQ", siderealFrequency}, {"TS", 60.0}, {"TL", lunarFrequency}, {"TM", 0.0}};
    for (const auto& entry : trackingRates) {
        if (command == entry.code) {
            trackingFrequency_ = entry.hertz > 0.0 ? entry.hertz : customFrequency_;
            return silent;
        }
    }
    static const struct {
        std::string_view code;
        char mode;
    } alignments[] = {{"AA", 'A'}, {"AL", 'L'}, {"AP", 'P'}};
    for (const auto& entry : alignments) {
        if (command == entry.code) {
            alignmentMode_ = entry.mode;
            return silent;
        }
    }
    if (command == "hP") {
        // The park position: the pole of the hemisphere the drive is set for, on the meridian.
        const double pole = (settings_.siderealDrive == 2 ? -90.0 : 90.0) * 3600.0;
        const double meridian = std::fmod(localSiderealSeconds(now), 86400.0);
        mount_.park(meridian, pole);
        return silent;
    }
    if (command == "hW") {
        mount_.unpark();
        return silent;
    }
    if (command == "I") {
        // The telescope starts afresh as at power-on; drivers unpark with it.
        mount_.stopAll();
        mount_.unpark();
        alignmentMode_ = 'P';
        return silent;
    }
    return handleGuide(command);
}

Answer Controller::handleGuide(std::string_view command) {
    // "Mg", the direction, and the pulse's length in milliseconds, one to four digits.
    if (command.size() < 4 || command.size() > 7 || !command.starts_with("Mg")) {
        return std::nullopt;
    }
    const auto direction = directionOf(command[2]);
    const std::string_view digits = command.substr(3);
    if (!direction || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    int milliseconds = 0;
    for (const char digit : digits) {
        milliseconds = milliseconds * 10 + (digit - '0');
    }
    mount_.guide(*direction, milliseconds / 1000.0);
    return silent;
}

Answer Controller::handlePointing(std::string_view command, Clock::TimePoint now) {
    if (command.starts_with("Sr")) {
        const auto value = parseRightAscension(command.substr(2));
        if (value) {
            targetRightAscension_ = *value;
        }
        return answerOf(value.has_value());
    }
    if (command.starts_with("Sd")) {
        const auto value = parseDeclination(command.substr(2));
        if (value) {
            targetDeclination_ = *value;
        }
        return answerOf(value.has_value());
    }
    if (command == "Gr") {
        return closed(rightAscensionText(targetRightAscension_));
    }
    if (command == "Gd") {
        return closed(declinationText(targetDeclination_));
    }
    if (command == "U") {
        longPrecision_ = !longPrecision_;
        return silent;
    }
    for (const char axis : {'a', 'z'}) {
        if (command.size() >= 2 && command[0] == 'S' && command[1] == axis) {
            const auto value = axis == 'a' ? parseTargetAltitude(command.substr(2))
                                           : parseTargetAzimuth(command.substr(2));
            if (value) {
                (axis == 'a' ? targetAltitude_ : targetAzimuth_) = *value;
                aimAtHorizontalTarget(now);
            }
            return answerOf(value.has_value());
        }
    }
    if (command == "MS") {
        return slewToTarget(now);
    }
    if (command == "CM") {
        mount_.sync(targetRightAscension_, targetDeclination_);
        // Planetarium programs read this answer in two ways: up to the "#", or as one status
        // byte where "0" is success (the "#" after it is then skipped as a lead-in).
        return std::string("0#");
    }
    if (command == "D") {
        return std::string(mount_.slewing() ? "\x7F#" : "#");
    }
    return std::nullopt;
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
    note_ = "GOTO refused: the target (altitude " + std::string(degrees) + ") is below the " +
            (belowHorizon ? std::string("horizon")
                          : "lower limit of " + std::to_string(settings_.lowerLimit) + "\u00B0") +
            " at " + describeSite();
    return std::string(belowHorizon ? "1Object Below Horizon#" : "2Object Below Higher#");
}

void Controller::aimAtHorizontalTarget(Clock::TimePoint now) {
    const auto [rightAscension, declination] =
        equatorial(targetAltitude_ * 60.0, targetAzimuth_ * 60.0, now);
    targetRightAscension_ = rightAscension;
    targetDeclination_ = declination;
}

Answer Controller::handleClassicSite(std::string_view command) {
    if (command == "Gc") {
        return std::string("24#");
    }
    if (command == "GT") {
        // A synchronous motor at 60 Hz would turn once in 24 h; sidereal is 60.16 Hz.
        const bool tracking = driveRuns() && !mount_.parked();
        return closed(tracking ? formatTrackingFrequency(trackingFrequency_) : "00.0");
    }
    static constexpr char siteLetters[] = {'M', 'N', 'O', 'P'};
    for (std::size_t index = 0; index < settings_.siteNames.size(); ++index) {
        const char letter = siteLetters[index];
        if (command.size() == 2 && command[0] == 'G' && command[1] == letter) {
            return closed(settings_.siteNames[index]);
        }
        if (command.size() >= 2 && command[0] == 'S' && command[1] == letter) {
            const std::string_view name = command.substr(2);
            const bool valid = isValidSiteName(name);
            if (valid) {
                settings_.siteNames[index] = std::string(name);
            }
            return answerOf(valid);
        }
    }
    if (command.starts_with("Sg")) {
        const auto value = parseWestLongitude(command.substr(2));
        if (value) {
            settings_.longitude = *value;
        }
        return answerOf(value.has_value());
    }
    if (command.starts_with("SG")) {
        const auto value = parseUtcMinusLocal(command.substr(2));
        if (value) {
            settings_.utcOffset = *value;
        }
        return answerOf(value.has_value());
    }
    return std::nullopt;
}

double Controller::localSiderealSeconds(Clock::TimePoint now) const {
    const auto universal = universalTime(siteClock_.local(now), settings_.utcOffset);
    return localSiderealHours(universal, settings_.longitude / 60.0) * 3600.0;
}

std::pair<double, double> Controller::horizontal(double rightAscension, double declination,
                                                 Clock::TimePoint now) const {
    const double hourAngle = (localSiderealSeconds(now) - rightAscension) / 86400.0 * 2 * pi;
    const double latitude = settings_.latitude / 60.0 * pi / 180.0;
    const double delta = declination / 3600.0 * pi / 180.0;
    const double sineOfAltitude = std::sin(latitude) * std::sin(delta) +
                                  std::cos(latitude) * std::cos(delta) * std::cos(hourAngle);
    const double altitude = std::asin(std::clamp(sineOfAltitude, -1.0, 1.0));
    double azimuth = std::atan2(-std::cos(delta) * std::sin(hourAngle),
                                std::sin(delta) * std::cos(latitude) -
                                    std::cos(delta) * std::sin(latitude) * std::cos(hourAngle));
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
    const double sineOfDeclination =
        std::sin(latitude) * std::sin(a) + std::cos(latitude) * std::cos(a) * std::cos(z);
    const double declination = std::asin(std::clamp(sineOfDeclination, -1.0, 1.0));
    // Hour angle, west positive.
    const double hourAngle =
        std::atan2(-std::sin(z) * std::cos(a), std::cos(latitude) * std::sin(a) -
                                                   std::sin(latitude) * std::cos(a) * std::cos(z));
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

Answer Controller::handleOwnSettings(std::string_view command) {
    if (command == "/NEW") {
        saved_.settings = settings_;
        return keep();
    }
    if (command == "/RESET") {
        settings_ = Settings{};
        return setDone;
    }
    if (command == "/XR") {
        return closed(formatPulseCount(mount_.raPulses()));
    }
    if (command == "/XD") {
        return closed(formatPulseCount(mount_.decPulses()));
    }
    return handleSettingField(command);
}

Answer Controller::handleTables(std::string_view command) {
    if (command == "&URESET") {
        userObjects_ = UserObjects{};
        return setDone;
    }
    if (command == "&UNEW") {
        saved_.userObjects = userObjects_;
        return keep();
    }
    if (command == "&XNEW") {
        saved_.constants = constants_;
        return keep();
    }
    if (command == "&XRESET") {
        constants_ = saved_.constants;
        return setDone;
    }
    if (command == "&XRA") {
        return closed(formatBaseConstant(constants_.rightAscension));
    }
    if (command == "&XDEC") {
        return closed(formatBaseConstant(constants_.declination));
    }
    for (auto [code, member] : {std::pair{"&XRA", &BaseConstants::rightAscension},
                                std::pair{"&XDEC", &BaseConstants::declination}}) {
        if (command.starts_with(code)) {
            const auto value = parseBaseConstant(command.substr(std::string_view(code).size()));
            if (value) {
                constants_.*member = *value;
            }
            return answerOf(value.has_value());
        }
    }
    if (command.starts_with("&LM")) {
        const auto number = parseObjectNumber(command.substr(3), messierCount);
        if (!number) {
            return setRefused;
        }
        return closed(std::string(*messierPosition(*number)) + " M" + std::to_string(*number));
    }
    if (command.starts_with("&LU")) {
        const auto number = parseObjectNumber(command.substr(3), userObjectCount);
        if (!number) {
            return setRefused;
        }
        return closed(userObjects_[*number - 1]);
    }
    if (command.starts_with("&U")) {
        const std::size_t equals = command.find('=');
        if (equals == std::string_view::npos) {
            return setRefused;
        }
        const auto number = parseObjectNumber(command.substr(2, equals - 2), userObjectCount);
        const std::string_view data = command.substr(equals + 1);
        if (!number || (!data.empty() && !isValidUserObject(data))) {
            return setRefused;
        }
        userObjects_[*number - 1] = std::string(data);
        return setDone;
    }
    return handleSettingField(command);
}

Answer Controller::handleExtra(std::string_view command) {
    // The controller's own position queries keep the long form whatever :U# chose.
    const std::string rightAscension = formatRightAscension(mount_.rightAscensionSeconds());
    const std::string declination = formatDeclination(mount_.declinationArcSeconds(), '\xDF');
    if (command == "*V") {
        return closed(std::string(productName) + " V" + std::string(productVersion));
    }
    if (command == "*G") {
        static constexpr char rateLetters[] = {'S', 'M', 'C', 'G'};
        std::string status = formatDigit(settings_.siderealDrive);
        status += rateLetters[static_cast<int>(mount_.rate())];
        status += mount_.moving() ? '1' : '0';
        return closed(status);
    }
    if (command == "*R") {
        return closed(rightAscension);
    }
    if (command == "*D") {
        return closed(declination);
    }
    if (command == "*A") {
        return closed(rightAscension + " " + declination);
    }
    if (command == "*X") {
        return closed(formatPulseCount(mount_.raPulses()));
    }
    if (command == "*Y") {
        return closed(formatPulseCount(mount_.decPulses()));
    }
    if (command == "*I") {
        mount_.home();
        return setDone;
    }
    if (command == "*S") {
        mount_.stopAll();
        return silent;
    }
    if (command == "*Q") {
        return closed(mount_.moving() ? "1" : "0");
    }
    return std::nullopt;
}

std::string Controller::keep() {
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
