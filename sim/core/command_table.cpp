// The commands the simulator answers, one row each: the code, the form of what follows it, the
// answer as sim/README.md's tables write it, the handler, and the dialect where the row answers
// in one only. findCommand (commands.h) says which row answers a command; the order of the rows
// does not matter. A set answers "1", or "0" for a malformed or out-of-range value, and changes
// nothing then; a query answers in the form of its set, closed by "#". Each setting that
// ":/NEW#" keeps (settings.cpp) adds its query and its set after the rows. The test
// CommandTable.* holds the rows to the README's tables.

#include "build_info.h"
#include "catalogue.h"
#include "controller.h"
#include "text_forms.h"

#include <cmath>
#include <vector>

namespace mountsim {

// The table is built on the first call and then shared: callers get a view of a static vector that
// is not changed afterwards, so the view stays good. The handlers hold no controller of their own
// but work on the one passed in, so one table serves any number of controllers. The rows for "S",
// "&S" and "B" have an empty handler, which a caller must test for before calling.
std::span<const Command> commands() {
    static const std::vector<Command> table = [] {
        std::vector<Command> rows = {
            // Motion and its rate: no answer. Any move or stop ends a slew.
            {"Mn", nothing, "none",
             [](Controller& c, Call) {
                 // A handler written here whose row says "none" returns silent. The text in the
                 // third column is only a description, so a change to what a handler returns needs
                 // the same change there.
                 c.mount_.move(Direction::North);
                 return silent;
             }},
            {"Ms", nothing, "none",
             [](Controller& c, Call) {
                 c.mount_.move(Direction::South);
                 return silent;
             }},
            {"Me", nothing, "none",
             [](Controller& c, Call) {
                 c.mount_.move(Direction::East);
                 return silent;
             }},
            {"Mw", nothing, "none",
             [](Controller& c, Call) {
                 c.mount_.move(Direction::West);
                 return silent;
             }},
            {"Qn", nothing, "none",
             [](Controller& c, Call) {
                 c.mount_.stop(Direction::North);
                 return silent;
             }},
            {"Qs", nothing, "none",
             [](Controller& c, Call) {
                 c.mount_.stop(Direction::South);
                 return silent;
             }},
            {"Qe", nothing, "none",
             [](Controller& c, Call) {
                 c.mount_.stop(Direction::East);
                 return silent;
             }},
            {"Qw", nothing, "none",
             [](Controller& c, Call) {
                 c.mount_.stop(Direction::West);
                 return silent;
             }},
            {"Q", nothing, "none",
             [](Controller& c, Call) {
                 // The same full stop as "*S", and also the first step of "I"; the four commands
                 // above name one direction each.
                 c.mount_.stopAll();
                 return silent;
             }},
            {"RS", nothing, "none",
             [](Controller& c, Call) {
                 c.mount_.setRate(SlewRate::Slew);
                 return silent;
             }},
            {"RM", nothing, "none",
             [](Controller& c, Call) {
                 c.mount_.setRate(SlewRate::Find);
                 return silent;
             }},
            {"RC", nothing, "none",
             [](Controller& c, Call) {
                 c.mount_.setRate(SlewRate::Centre);
                 return silent;
             }},
            {"RG", nothing, "none",
             [](Controller& c, Call) {
                 c.mount_.setRate(SlewRate::Guide);
                 return silent;
             }},
            {"Mg", plainValue, "none", &Controller::guide},
            // There is no focuser to move.
            {"FF", nothing, "none", [](Controller&, Call) { return silent; }},
            {"FS", nothing, "none", [](Controller&, Call) { return silent; }},
            {"F+", nothing, "none", [](Controller&, Call) { return silent; }},
            {"F-", nothing, "none", [](Controller&, Call) { return silent; }},
            {"FQ", nothing, "none", [](Controller&, Call) { return silent; }},

            // Position, product, time and date.
            {"GR", nothing, "HH:MM:SS#",
             [](Controller& c, Call) {
                 // Goes through the controller's own text function, where the precision chosen by
                 // ":U#" counts. "*R" calls formatRightAscension directly and so keeps the long
                 // form.
                 return closed(c.rightAscensionText(c.mount_.rightAscensionSeconds()));
             }},
            {"GD", nothing, "sDD<DF>MM:SS#",
             [](Controller& c, Call) {
                 return closed(c.declinationText(c.mount_.declinationArcSeconds()));
             }},
            {"GVP", nothing, "MOUNTSIM#",
             [](Controller&, Call) { return closed(std::string(productName)); }},
            {"GVN", nothing, "1.0#",
             [](Controller&, Call) { return closed(std::string(productVersion)); }},
            {"GVF", nothing, "MOUNTSIM V1.0#",
             [](Controller&, Call) {
                 // Put together from the same two constants that GVP and GVN answer with, so the
                 // three cannot disagree.
                 return closed(std::string(productName) + " V" + std::string(productVersion));
             }},
            {"GVD", nothing, "Mmm DD YYYY#", [](Controller&, Call) { return closed(buildDate()); }},
            {"GVT", nothing, "HH:MM:SS#", [](Controller&, Call) { return closed(buildTime()); }},
            {"GS", nothing, "HH:MM:SS#",
             [](Controller& c, Call call) {
                 // Rounded down to a whole second and then brought within one day: 86405.7 becomes
                 // 86405, and the remainder 5 is shown as 00:00:05.
                 const auto seconds =
                     static_cast<long long>(std::floor(c.localSiderealSeconds(call.now)));
                 return closed(formatTimeOfDay(std::chrono::seconds(seconds % 86400)));
             }},
            {"GL", nothing, "HH:MM:SS#",
             [](Controller& c, Call call) {
                 // The site clock is given the time that came with the command, here and when SL
                 // sets it, so the handlers read no clock themselves and both go by the same time.
                 return closed(formatTimeOfDay(c.siteClock_.timeOfDay(call.now)));
             }},
            {"SL", classicValue, "1|0",
             [](Controller& c, Call call) {
                 // Parsed before anything is touched, so a malformed time leaves the site clock as
                 // it was and is answered with "0".
                 const auto timeOfDay = parseTimeOfDay(call.value);
                 if (timeOfDay) {
                     c.siteClock_.setTimeOfDay(call.now, *timeOfDay);
                 }
                 return answerOf(timeOfDay.has_value());
             }},
            {"GC", nothing, "MM/DD/YY#",
             [](Controller& c, Call call) {
                 return closed(formatDate(c.siteClock_.date(call.now)));
             }},
            {"SC", timeValue, "1|0",
             [](Controller& c, Call call) {
                 // The code has a second row further down, marked Classic, with the same form.
                 // Both end in setDate, and the dialect passed to it is what makes the answers
                 // differ.
                 return c.setDate(call.value, call.now, Dialect::Native);
             }},

            // The target and the slew to it.
            {"Sr", classicValue, "1|0",
             [](Controller& c, Call call) {
                 // The target is held in the mount's own units, seconds of right ascension with
                 // 86400 to the full circle, so 12:00:00 is 43200. sync and rightAscensionText
                 // take it without conversion.
                 return stored(c.targetRightAscension_, parseRightAscension(call.value));
             }},
            {"Sd", classicValue, "1|0",
             [](Controller& c, Call call) {
                 // Held in arc seconds, as the mount's declination is: -45 degrees is -162000.
                 return stored(c.targetDeclination_, parseDeclination(call.value));
             }},
            {"Gr", nothing, "HH:MM:SS#",
             [](Controller& c, Call) {
                 return closed(c.rightAscensionText(c.targetRightAscension_));
             }},
            {"Gd", nothing, "sDD<DF>MM:SS#",
             [](Controller& c, Call) { return closed(c.declinationText(c.targetDeclination_)); }},
            {"U", nothing, "none",
             [](Controller& c, Call) {
                 // A toggle, not a set: sent twice it changes nothing, and as there is no answer,
                 // a client has to judge the present form from the length of a position reply. GA
                 // and GZ hand this flag to their formatters.
                 c.longPrecision_ = !c.longPrecision_;
                 return silent;
             }},
            {"Sa", classicValue, "1|0",
             [](Controller& c, Call call) {
                 // Altitude and azimuth arrive in separate commands. Each stores its own half
                 // first and then aims again with both, so after the second one the aim rests on
                 // two new values, whichever came first. A refused value leaves both the stored
                 // half and the aim alone.
                 const auto value = parseTargetAltitude(call.value);
                 if (value) {
                     c.targetAltitude_ = *value;
                     c.aimAtHorizontalTarget(call.now);
                 }
                 return answerOf(value.has_value());
             }},
            {"Sz", classicValue, "1|0",
             [](Controller& c, Call call) {
                 const auto value = parseTargetAzimuth(call.value);
                 if (value) {
                     // Stored before the aim is worked out, since aimAtHorizontalTarget is not
                     // given the value and must find it in the controller.
                     c.targetAzimuth_ = *value;
                     c.aimAtHorizontalTarget(call.now);
                 }
                 return answerOf(value.has_value());
             }},
            {"MS", nothing, "0|1Object Below Horizon#|2Object Below Higher#",
             [](Controller& c, Call call) { return c.slewToTarget(call.now); }},
            {"CM", nothing, "0#",
             [](Controller& c, Call) {
                 // Uses the target as it stands, so a client sends Sr and Sd before this command.
                 // The target itself stays set.
                 c.mount_.sync(c.targetRightAscension_, c.targetDeclination_);
                 // Planetarium programs read this answer in two ways: up to the "#", or as one
                 // status byte where "0" is success (the "#" after it is then skipped as a
                 // lead-in).
                 return std::string("0#");
             }},
            {"D", nothing, "\\x7F#|#",
             [](Controller& c, Call) { return std::string(c.mount_.slewing() ? "\x7F#" : "#"); }},

            // The site queries and settings of planetarium programs.
            {"Gc", nothing, "24#", [](Controller&, Call) { return std::string("24#"); }},
            {"GT", nothing, "TT.T#",
             [](Controller& c, Call) {
                 // A synchronous motor at 60 Hz would turn once in 24 h; sidereal is 60.16 Hz.
                 const bool tracking = c.driveRuns() && !c.mount_.parked();
                 // With the drive off or the mount parked the answer is "00.0", but the chosen
                 // frequency is kept and shows again once tracking resumes.
                 return closed(tracking ? formatTrackingFrequency(c.trackingFrequency_) : "00.0");
             }},
            {"ST", classicValue, "1|0",
             [](Controller& c, Call call) {
                 // Sets the custom rate and tracks at it (drivers follow with ":TM#" anyway).
                 const auto hertz = parseTrackingFrequency(call.value);
                 if (hertz) {
                     // Kept apart from the running frequency so that TM can return to it: if 60.1
                     // is accepted here and TL then switches to the lunar frequency, TM brings
                     // 60.1 back.
                     c.customFrequency_ = *hertz;
                     c.trackingFrequency_ = *hertz;
                 }
                 return answerOf(hertz.has_value());
             }},
            {"TQ", nothing, "none",
             [](Controller& c, Call) {
                 c.trackingFrequency_ = siderealFrequency;
                 return silent;
             }},
            {"TS", nothing, "none",
             [](Controller& c, Call) {
                 // 60 Hz is one turn in 24 hours, the pace of the mean Sun. Like TQ and TL, this
                 // leaves the custom frequency alone.
                 c.trackingFrequency_ = 60.0;
                 return silent;
             }},
            {"TL", nothing, "none",
             [](Controller& c, Call) {
                 c.trackingFrequency_ = lunarFrequency;
                 return silent;
             }},
            {"TM", nothing, "none",
             [](Controller& c, Call) {
                 c.trackingFrequency_ = c.customFrequency_;
                 return silent;
             }},
            {"GM", nothing, "name#",
             [](Controller& c, Call) { return closed(c.settings_.siteNames[0]); }},
            {"GN", nothing, "name#",
             [](Controller& c, Call) { return closed(c.settings_.siteNames[1]); }},
            {"GO", nothing, "name#",
             [](Controller& c, Call) { return closed(c.settings_.siteNames[2]); }},
            {"GP", nothing, "name#",
             [](Controller& c, Call) { return closed(c.settings_.siteNames[3]); }},
            {"SM", plainValue, "1|0",
             [](Controller& c, Call call) { return c.setSiteName(0, call.value); }},
            {"SN", plainValue, "1|0",
             [](Controller& c, Call call) { return c.setSiteName(1, call.value); }},
            {"SO", plainValue, "1|0",
             [](Controller& c, Call call) { return c.setSiteName(2, call.value); }},
            {"SP", plainValue, "1|0",
             [](Controller& c, Call call) { return c.setSiteName(3, call.value); }},
            {"W1", nothing, "none",
             [](Controller& c, Call) {
                 // Sites are counted from 1 here, while siteNames is indexed from 0: W4 passes 4,
                 // but SP and GP use index 3. The choice is made in the working settings, so it is
                 // kept only if "/NEW" follows.
                 selectSite(c.settings_, 1);
                 return silent;
             }},
            {"W2", nothing, "none",
             [](Controller& c, Call) {
                 selectSite(c.settings_, 2);
                 return silent;
             }},
            {"W3", nothing, "none",
             [](Controller& c, Call) {
                 selectSite(c.settings_, 3);
                 return silent;
             }},
            {"W4", nothing, "none",
             [](Controller& c, Call) {
                 selectSite(c.settings_, 4);
                 return silent;
             }},
            {"Sg", classicValue, "1|0",
             [](Controller& c, Call call) {
                 // Gg in the Classic dialect reads this setting back. Parser and formatter must
                 // both count longitude westward, or a value set here would come back with the
                 // other sign.
                 return stored(c.settings_.longitude, parseWestLongitude(call.value));
             }},
            {"SG", classicValue, "1|0",
             [](Controller& c, Call call) {
                 // The value is UTC minus local time, so a site whose clock is nine hours ahead of
                 // UTC sends -9. GG in the Classic dialect uses the matching formatter.
                 return stored(c.settings_.utcOffset, parseUtcMinusLocal(call.value));
             }},
            {"GA", nothing, "sDD<DF>MM'SS#",
             [](Controller& c, Call call) {
                 // The first of the pair is the altitude, the second the azimuth that GZ takes.
                 // The time of the command is needed because a fixed right ascension and
                 // declination stand at a different height as the sky turns.
                 const double altitude = c.horizontal(c.mount_.rightAscensionSeconds(),
                                                      c.mount_.declinationArcSeconds(), call.now)
                                             .first;
                 return closed(formatAltitude(altitude, '\xDF', c.longPrecision_));
             }},
            {"GZ", nothing, "DDD<DF>MM'SS#",
             [](Controller& c, Call call) {
                 const double azimuth = c.horizontal(c.mount_.rightAscensionSeconds(),
                                                     c.mount_.declinationArcSeconds(), call.now)
                                            .second;
                 return closed(formatAzimuth(azimuth, '\xDF', c.longPrecision_));
             }},
            {"AP", nothing, "none",
             [](Controller& c, Call) {
                 // AP, AA and AL just record a letter; nothing moves and no answer is sent. "I"
                 // puts the letter back to 'P'.
                 c.alignmentMode_ = 'P';
                 return silent;
             }},
            {"AA", nothing, "none",
             [](Controller& c, Call) {
                 c.alignmentMode_ = 'A';
                 return silent;
             }},
            {"AL", nothing, "none",
             [](Controller& c, Call) {
                 c.alignmentMode_ = 'L';
                 return silent;
             }},
            {"hP", nothing, "none",
             [](Controller& c, Call call) {
                 // The park position: the pole of the hemisphere the drive is set for, on the
                 // meridian.
                 const double pole = (c.settings_.siderealDrive == 2 ? -90.0 : 90.0) * 3600.0;
                 // The right ascension on the meridian equals the local sidereal time, so that is
                 // the park position's first coordinate, brought within one day: 90000 seconds
                 // become 3600, or 01:00:00. The second is the pole in arc seconds, -324000 when
                 // siderealDrive is 2 and 324000 otherwise.
                 c.mount_.park(std::fmod(c.localSiderealSeconds(call.now), 86400.0), pole);
                 return silent;
             }},
            {"hW", nothing, "none",
             [](Controller& c, Call) {
                 // GT answers with the tracking frequency again after this, provided the drive
                 // runs.
                 c.mount_.unpark();
                 return silent;
             }},
            {"I", nothing, "none",
             [](Controller& c, Call) {
                 // The telescope starts afresh as at power-on; drivers unpark with it.
                 c.mount_.stopAll();
                 // Without this a mount parked by "hP" would stay parked after the fresh start.
                 // Settings, target and tracking frequency are not reset by this handler.
                 c.mount_.unpark();
                 c.alignmentMode_ = 'P';
                 return silent;
             }},

            // The classic dialect answers these instead.
            {"Gg", nothing, "sDDD*MM#",
             [](Controller& c, Call) { return closed(formatWestLongitude(c.settings_.longitude)); },
             Dialect::Classic},
            {"GG", nothing, "sHH.H#",
             [](Controller& c, Call) { return closed(formatUtcMinusLocal(c.settings_.utcOffset)); },
             Dialect::Classic},
            {"SC", timeValue, "1Updating Planetary Data#|1Updating        planetary data#|0",
             [](Controller& c, Call call) {
                 // The answers in this row are alternatives: an accepted date gets one of the two
                 // texts, each closed by a single "#", and a refused one gets a bare "0" with no
                 // "#" to wait for.
                 return c.setDate(call.value, call.now, Dialect::Classic);
             },
             Dialect::Classic},

            // The controller's own: saving, the pulse counters (the settings come below).
            {"/NEW", nothing, "1|0",
             [](Controller& c, Call) {
                 // Only the settings are copied into the saved state before keep() runs, so user
                 // objects and base constants changed since their last save stay unsaved; "&UNEW"
                 // and "&XNEW" look after those. The result of keep() is the answer.
                 c.saved_.settings = c.settings_;
                 return c.keep();
             }},
            {"/RESET", nothing, "1",
             [](Controller& c, Call) {
                 // Puts the defaults into the working settings alone. The saved copy still holds
                 // the old ones until "/NEW" is sent.
                 c.settings_ = Settings{};
                 return setDone;
             }},
            {"/XR", nothing, "sNNNNNNNN#",
             [](Controller& c, Call) { return closed(formatPulseCount(c.mount_.raPulses())); }},
            {"/XD", nothing, "sNNNNNNNN#",
             [](Controller& c, Call) { return closed(formatPulseCount(c.mount_.decPulses())); }},

            // Tables and constants.
            {"&LM", plainValue, "HH:MM:SS sDD:MM:SS Mn#|0",
             [](Controller&, Call call) {
                 // The limit matters beyond the refusal: the position is dereferenced below
                 // without a test, which relies on the number lying in 1..messierCount, the range
                 // messierPosition covers.
                 const auto number = parseObjectNumber(call.value, messierCount);
                 if (!number) {
                     return setRefused;
                 }
                 // The catalogue text is followed by a space and the object's name, so a query for
                 // 31 ends in " M31#".
                 return closed(std::string(*messierPosition(*number)) + " M" +
                               std::to_string(*number));
             }},
            {"&U", objectData, "1|0", &Controller::setUserObject},
            {"&LU", plainValue, "data#|#|0",
             [](Controller& c, Call call) {
                 const auto number = parseObjectNumber(call.value, userObjectCount);
                 if (!number) {
                     return setRefused;
                 }
                 // Objects are numbered from 1 and stored from 0, so number 1 is element 0. An
                 // empty slot answers a lone "#", which a client can tell from the "0" of a
                 // refused number.
                 return closed(c.userObjects_[*number - 1]);
             }},
            {"&URESET", nothing, "1",
             [](Controller& c, Call) {
                 // Empties the working objects only; the saved ones remain until "&UNEW" copies
                 // the empty set over them.
                 c.userObjects_ = UserObjects{};
                 return setDone;
             }},
            {"&UNEW", nothing, "1|0",
             [](Controller& c, Call) {
                 // Saves the user objects alone, in the way "/NEW" saves the settings.
                 c.saved_.userObjects = c.userObjects_;
                 return c.keep();
             }},
            {"&XRA", plainValue, "1|0",
             [](Controller& c, Call call) {
                 // "&XRA" and "&XDEC" have two rows each, told apart by form: with a value after
                 // the code the constant is set, with nothing after it the constant is read.
                 return stored(c.constants_.rightAscension, parseBaseConstant(call.value));
             }},
            {"&XDEC", plainValue, "1|0",
             [](Controller& c, Call call) {
                 return stored(c.constants_.declination, parseBaseConstant(call.value));
             }},
            {"&XRA", nothing, "dddddddd#",
             [](Controller& c, Call) {
                 return closed(formatBaseConstant(c.constants_.rightAscension));
             }},
            {"&XDEC", nothing, "dddddddd#",
             [](Controller& c, Call) {
                 return closed(formatBaseConstant(c.constants_.declination));
             }},
            {"&XNEW", nothing, "1|0",
             [](Controller& c, Call) {
                 c.saved_.constants = c.constants_;
                 return c.keep();
             }},
            {"&XRESET", nothing, "1",
             [](Controller& c, Call) {
                 // Goes back to the constants last saved, not to built-in defaults as "/RESET" and
                 // "&URESET" do for their data. Changes made since the last "&XNEW" are lost.
                 c.constants_ = c.saved_.constants;
                 return setDone;
             }},

            // The "*" set, chosen for the simulator. Its position queries keep the long form
            // whatever :U# chose.
            {"*V", nothing, "MOUNTSIM V1.0#",
             [](Controller&, Call) {
                 return closed(std::string(productName) + " V" + std::string(productVersion));
             }},
            {"*G", nothing, "DRM#",
             [](Controller& c, Call) {
                 // Indexed by the numeric value of SlewRate, so the letters must stand in the
                 // order of that enum: Slew, Find, Centre, Guide. They are the second letters of
                 // RS, RM, RC and RG. With drive 1, the centring rate and the mount moving, the
                 // answer is "1C1#".
                 static constexpr char rateLetters[] = {'S', 'M', 'C', 'G'};
                 std::string status = formatDigit(c.settings_.siderealDrive);
                 status += rateLetters[static_cast<int>(c.mount_.rate())];
                 status += c.mount_.moving() ? '1' : '0';
                 return closed(status);
             }},
            {"*R", nothing, "HH:MM:SS#",
             [](Controller& c, Call) {
                 return closed(formatRightAscension(c.mount_.rightAscensionSeconds()));
             }},
            {"*D", nothing, "sDD<DF>MM:SS#",
             [](Controller& c, Call) {
                 return closed(formatDeclination(c.mount_.declinationArcSeconds(), '\xDF'));
             }},
            {"*A", nothing, "HH:MM:SS sDD<DF>MM:SS#",
             [](Controller& c, Call) {
                 // Both coordinates are read within one command, so they belong to the same
                 // moment. Between a separate "*R" and "*D" a moving mount could travel on.
                 return closed(formatRightAscension(c.mount_.rightAscensionSeconds()) + " " +
                               formatDeclination(c.mount_.declinationArcSeconds(), '\xDF'));
             }},
            {"*X", nothing, "sNNNNNNNN#",
             [](Controller& c, Call) { return closed(formatPulseCount(c.mount_.raPulses())); }},
            {"*Y", nothing, "sNNNNNNNN#",
             [](Controller& c, Call) { return closed(formatPulseCount(c.mount_.decPulses())); }},
            {"*I", nothing, "1",
             [](Controller& c, Call) {
                 // There is no value to refuse, so the answer is "1" in every case.
                 c.mount_.home();
                 return setDone;
             }},
            {"*S", nothing, "none",
             [](Controller& c, Call) {
                 c.mount_.stopAll();
                 return silent;
             }},
            {"*Q", nothing, "1#|0#",
             [](Controller& c, Call) { return closed(c.mount_.moving() ? "1" : "0"); }},

            // Other controllers' sets: not answered (traced as unknown), framed whole.
            {"S", otherSet, "", {}},
            {"&S", otherSet, "", {}},
            {"B", otherSet, "", {}},
        };
        // The handlers added here capture each field by reference and run long after this loop has
        // ended, so the elements of settingFields() must live as long as the table. A list built
        // afresh for each call would leave the references dangling.
        for (const SettingField& field : settingFields()) {
            // The member pointer picks the setting out of whichever controller is passed in. Query
            // and set share it, so a new entry in settingFields() gets both rows without a change
            // here.
            rows.push_back({field.queryCode, nothing, field.answer, [&field](Controller& c, Call) {
                                return closed(field.format(c.settings_.*field.member));
                            }});
            // The set row takes its form from the field, as the text after the code differs
            // between settings. A value that the field's parser rejects is not stored and is
            // answered with "0".
            rows.push_back({field.setCode, field.form, "1|0", [&field](Controller& c, Call call) {
                                return stored(c.settings_.*field.member, field.parse(call.value));
                            }});
        }
        return rows;
    }();
    return table;
}

} // namespace mountsim
