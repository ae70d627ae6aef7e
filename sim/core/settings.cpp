/*
 * Builds the table of controller settings and handles the observing site. Each row of the table
 * ties the set and query codes to a state-file key, a Settings member, and the functions that
 * parse and format its value. Code that walks the rows can thus read or write a setting through
 * the member pointer without knowing which one it is. The site functions turn signed arc-minutes
 * into readable text and swap the coordinates in use with the stored slots.
 */
#include "settings.h"

#include "text_forms.h"

#include <cstdlib>

namespace mountsim {

std::span<const SettingField> settingFields() {
    // Static storage keeps the rows alive after the return, which the span needs because it only
    // points at them.
    static const SettingField fields[] = {
        {"/SB", "/SB", "serial-speed", &Settings::serialSpeed, parseSwitch, formatDigit, plainValue,
         "n#"},
        {"/IR", "/IR", "ra-reversed", &Settings::raReversed, parseSwitch, formatDigit, plainValue,
         "n#"},
        {"/ID", "/ID", "dec-reversed", &Settings::decReversed, parseSwitch, formatDigit, plainValue,
         "n#"},
        {"/PD", "/PD", "dec-power-down", &Settings::decPowerDown, parseSwitch, formatDigit,
         plainValue, "n#"},
        {"/SS", "/SS", "sidereal-drive", &Settings::siderealDrive, parseDriveMode, formatDigit,
         plainValue, "n#"},
        {"/KY", "/KY", "key-mode", &Settings::keyMode, parseSwitch, formatDigit, plainValue, "n#"},
        {"/TM", "/TM", "control-duration", &Settings::controlDuration, parseHex4, formatHex4,
         plainValue, "HHHH#"},
        {"/BR", "/BR", "ra-backlash", &Settings::raBacklash, parseBacklash, formatHex4, plainValue,
         "HHHH#"},
        {"/BD", "/BD", "dec-backlash", &Settings::decBacklash, parseBacklash, formatHex4,
         plainValue, "HHHH#"},
        {"&HSR", "&HSR", "ra-top-speed", &Settings::raTopSpeed, parseTopSpeed, formatTwoDigits,
         plainValue, "nn#"},
        {"&HSD", "&HSD", "dec-top-speed", &Settings::decTopSpeed, parseTopSpeed, formatTwoDigits,
         plainValue, "nn#"},
        {"&Sg", "Gg", "longitude", &Settings::longitude, parseLongitude, formatLongitude, timeValue,
         "DDD*MM#"},
        {"St", "Gt", "latitude", &Settings::latitude, parseLatitude, formatLatitude, classicValue,
         "sDD*MM#"},
        {"&SG", "GG", "utc-offset", &Settings::utcOffset, parseUtcOffset, formatUtcOffset,
         timeValue, "sHH.H#"},
        {"So", "Go", "lower-limit", &Settings::lowerLimit, parseElevationLimit,
         formatElevationLimit, classicValue, "sDD*#"},
        {"Sh", "Gh", "upper-limit", &Settings::upperLimit, parseElevationLimit,
         formatElevationLimit, classicValue, "sDD*#"},
    };
    return fields;
}

namespace {

std::string degreesText(int arcMinutes, char positive, char negative) {
    const int magnitude = std::abs(arcMinutes);
    std::string text = std::to_string(magnitude / 60) + "\u00B0";
    // Whole degrees show no minutes, and single-digit minutes get a zero: 125 gives 2°05' and 120
    // gives 2°.
    if (magnitude % 60 != 0) {
        text += (magnitude % 60 < 10 ? "0" : "") + std::to_string(magnitude % 60) + "'";
    }
    return text + (arcMinutes < 0 ? negative : positive);
}

} // namespace

std::string siteText(int eastArcMinutes, int northArcMinutes) {
    // West of 180 reads as west, as people say it.
    const int east = eastArcMinutes > 180 * 60 ? eastArcMinutes - 360 * 60 : eastArcMinutes;
    // An east value of 17160 (286 degrees) has become -4440 here and reads 74°W; exactly 180
    // degrees stays east.
    return degreesText(east, 'E', 'W') + " " + degreesText(northArcMinutes, 'N', 'S');
}

void selectSite(Settings& settings, int number) {
    const auto left = static_cast<std::size_t>(settings.site - 1);
    const auto chosen = static_cast<std::size_t>(number - 1);
    // Store before loading: when the chosen site is the one already in use, its current
    // coordinates go into the slot and come back unchanged, where loading first would bring back
    // the slot's older values.
    settings.siteLongitudes.at(left) = settings.longitude;
    settings.siteLatitudes.at(left) = settings.latitude;
    settings.site = number;
    settings.longitude = settings.siteLongitudes.at(chosen);
    settings.latitude = settings.siteLatitudes.at(chosen);
}

} // namespace mountsim
