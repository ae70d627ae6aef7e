#include "controller.h"

#include "catalogue.h"
#include "sidereal.h"
#include "text_forms.h"

#include <cmath>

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
//   :GS#                   local sidereal time                 HH:MM:SS#
//   :SLHH:MM:SS# / :GL#    local time of day (runs)            1|0 / HH:MM:SS#
//   :SCMM/DD/YY# / :GC#    local date (YY 69..99 = 19YY)       1|0 / MM/DD/YY#
//   :&SgDDD*MM# / :Gg#     longitude east (360 - west)         1|0 / DDD*MM#
//   :StsDD*MM# / :Gt#      latitude                            1|0 / sDD*MM#
//   :&SGsHH.H# / :GG#      local time minus universal time     1|0 / sHH.H#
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

std::string answerOf(bool done) {
    return done ? setDone : setRefused;
}

} // namespace

Controller::Controller(const Clock& clock, StateStore& store, Warn warn)
    : clock_(clock), store_(store), warn_(std::move(warn)),
      saved_(readStateText(store_.load(), warn_)), settings_(saved_.settings),
      userObjects_(saved_.userObjects), constants_(saved_.constants),
      siteClock_(settings_.utcOffset), mount_(clock_.now()) {}

std::string Controller::handle(std::string_view command) {
    const Clock::TimePoint now = clock_.now();
    mount_.advanceTo(now, driveSetup());
    if (command.empty()) {
        return {};
    }
    switch (command.front()) {
    case '/':
        return handleOwnSettings(command);
    case '&':
        return handleTables(command);
    case '*':
        return handleExtra(command);
    default:
        return handleLx200(command, now);
    }
}

DriveSetup Controller::driveSetup() const {
    return DriveSetup{settings_.raTopSpeed, settings_.decTopSpeed, settings_.siderealDrive != 0};
}

bool Controller::handleSettingField(std::string_view command, std::string& answer) {
    for (const SettingField& field : settingFields()) {
        int& value = settings_.*field.member;
        if (command == field.queryCode) {
            answer = closed(field.format(value));
            return true;
        }
        if (command.starts_with(field.setCode)) {
            const auto parsed = field.parse(command.substr(field.setCode.size()));
            if (parsed) {
                value = *parsed;
            }
            answer = answerOf(parsed.has_value());
            return true;
        }
    }
    return false;
}

std::string Controller::handleLx200(std::string_view command, Clock::TimePoint now) {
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
                return {};
            }
            if (command.front() == 'Q') {
                mount_.stop(entry.direction);
                return {};
            }
        }
    }
    if (command == "Q") {
        mount_.stopAll();
        return {};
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
            return {};
        }
    }
    if (command == "GR") {
        return closed(formatRightAscension(mount_.rightAscensionSeconds()));
    }
    if (command == "GD") {
        return closed(formatDeclination(mount_.declinationArcSeconds(), '\xDF'));
    }
    if (command == "GVP") {
        return closed(std::string(productName));
    }
    if (command == "GVN") {
        return closed(std::string(productVersion));
    }
    if (command == "GS") {
        return localSiderealTime(now);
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
        const auto date = parseDate(command.substr(2));
        if (date) {
            siteClock_.setDate(now, *date);
        }
        return answerOf(date.has_value());
    }
    std::string answer;
    if (handleSettingField(command, answer)) {
        return answer;
    }
    // The focuser commands and anything unknown answer nothing.
    return {};
}

std::string Controller::localSiderealTime(Clock::TimePoint now) const {
    const auto universal = universalTime(siteClock_.local(now), settings_.utcOffset);
    const double hours = localSiderealHours(universal, settings_.longitude / 60.0);
    const auto seconds = static_cast<long long>(std::floor(hours * 3600.0)) % 86400;
    return closed(formatTimeOfDay(std::chrono::seconds(seconds)));
}

std::string Controller::handleOwnSettings(std::string_view command) {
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
    std::string answer;
    handleSettingField(command, answer);
    return answer;
}

std::string Controller::handleTables(std::string_view command) {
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
    std::string answer;
    handleSettingField(command, answer);
    return answer;
}

std::string Controller::handleExtra(std::string_view command) {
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
        return {};
    }
    if (command == "*Q") {
        return closed(mount_.moving() ? "1" : "0");
    }
    return {};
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
