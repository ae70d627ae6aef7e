/*
 * Ties the command codes and state-file keys to members of Settings, and moves coordinates when
 * another site is chosen. A caller walks the table and reads or writes a value through its member
 * pointer, with the parse and format functions of the same row. The site names, site number and
 * per-site slots have no row, so walking the table does not reach them.
 */
#include "settings.h"

#include "text_forms.h"

namespace mountsim {

std::span<const SettingField> settingFields() {
    // Static storage keeps the returned span valid after the call.
    static const SettingField fields[] = {
        {"/SB", "/SB", "serial-speed", &Settings::serialSpeed, parseSwitch, formatDigit},
        {"/IR", "/IR", "ra-reversed", &Settings::raReversed, parseSwitch, formatDigit},
        {"/ID", "/ID", "dec-reversed", &Settings::decReversed, parseSwitch, formatDigit},
        {"/PD", "/PD", "dec-power-down", &Settings::decPowerDown, parseSwitch, formatDigit},
        {"/SS", "/SS", "sidereal-drive", &Settings::siderealDrive, parseDriveMode, formatDigit},
        {"/KY", "/KY", "key-mode", &Settings::keyMode, parseSwitch, formatDigit},
        {"/TM", "/TM", "control-duration", &Settings::controlDuration, parseHex4, formatHex4},
        {"/BR", "/BR", "ra-backlash", &Settings::raBacklash, parseBacklash, formatHex4},
        {"/BD", "/BD", "dec-backlash", &Settings::decBacklash, parseBacklash, formatHex4},
        {"&HSR", "&HSR", "ra-top-speed", &Settings::raTopSpeed, parseTopSpeed, formatTwoDigits},
        {"&HSD", "&HSD", "dec-top-speed", &Settings::decTopSpeed, parseTopSpeed, formatTwoDigits},
        {"&Sg", "Gg", "longitude", &Settings::longitude, parseLongitude, formatLongitude},
        {"St", "Gt", "latitude", &Settings::latitude, parseLatitude, formatLatitude},
        {"&SG", "GG", "utc-offset", &Settings::utcOffset, parseUtcOffset, formatUtcOffset},
    };
    return fields;
}

void selectSite(Settings& settings, int number) {
    const auto left = static_cast<std::size_t>(settings.site - 1);
    const auto chosen = static_cast<std::size_t>(number - 1);
    // Storing comes before loading, so choosing the site already in use stores its coordinates and
    // reads the same ones back.
    settings.siteLongitudes.at(left) = settings.longitude;
    settings.siteLatitudes.at(left) = settings.latitude;
    settings.site = number;
    settings.longitude = settings.siteLongitudes.at(chosen);
    settings.latitude = settings.siteLatitudes.at(chosen);
}

} // namespace mountsim
