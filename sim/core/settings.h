#pragma once

#include "commands.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mountsim {

// The controller settings that ":/NEW#" keeps and ":/RESET#" returns to these standard
// values. The site defaults are those the site tool starts with (135 E, 35 N, Japan).
struct Settings {
    int serialSpeed = 1;       // /SB: 0 = 4800 bit/s, 1 = 9600 bit/s
    int raReversed = 0;        // /IR: right-ascension motor reversal
    int decReversed = 0;       // /ID: declination motor reversal
    int decPowerDown = 0;      // /PD: declination automatic power-down
    int siderealDrive = 1;     // /SS: 0 = stopped, 1 = northern, 2 = southern hemisphere
    int keyMode = 0;           // /KY: 0 = normal keys, 1 = alternate keys
    int controlDuration = 200; // /TM: hundredths of a second
    int raBacklash = 40;       // /BR: full-step pulses
    int decBacklash = 40;      // /BD
    int raTopSpeed = 40;       // &HSR: speed-table entry used as the fastest rate
    int decTopSpeed = 40;      // &HSD
    int longitude = 135 * 60;  // &Sg: arc-minutes east
    int latitude = 35 * 60;    // St: arc-minutes, north positive
    int utcOffset = 90;        // &SG: tenths of an hour, local time minus universal time
    int lowerLimit = 0;        // So: degrees; a GOTO to a target below it is refused
    int upperLimit = 90;       // Sh: degrees; kept and answered only
    // SM, SN, SO, SP: the names of the four sites a planetarium program may keep.
    std::array<std::string, 4> siteNames = {"Site 1", "Site 2", "Site 3", "Site 4"};
    // W1..W4: the site in use, 1..4. Its longitude and latitude are the two above; those of
    // the others wait in these slots (the slot of the site in use is brought up to date when
    // another is chosen or the settings are saved).
    int site = 1;
    std::array<int, 4> siteLongitudes = {135 * 60, 135 * 60, 135 * 60, 135 * 60};
    std::array<int, 4> siteLatitudes = {35 * 60, 35 * 60, 35 * 60, 35 * 60};
};

// Makes site `number` (1..4) the one in use: the coordinates in use go to the slot of the
// site left, and those of the chosen site come out of its slot.
void selectSite(Settings& settings, int number);

// The site as people read it: "135°E 35°N", "2°21'E 48°51'N", "74°W 40°30'S" (UTF-8).
std::string siteText(int eastArcMinutes, int northArcMinutes);

// One setting as the line and the state file see it: a row that gives the command table a set
// and a query (command_table.cpp).
struct SettingField {
    std::string_view setCode;   // command code that sets it, the value following
    std::string_view queryCode; // command code that asks for it
    std::string_view key;       // name in the state file
    int Settings::*member;
    std::optional<int> (*parse)(std::string_view);
    std::string (*format)(int);
    Form form;               // of the set's value
    std::string_view answer; // the query's, as sim/README.md writes it
};

std::span<const SettingField> settingFields();

} // namespace mountsim
