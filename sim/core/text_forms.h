#pragma once

// The text forms of the values that travel on the line. Each parser takes the argument of a
// set command and gives nothing for a malformed or out-of-range text; each formatter gives
// the same form back, without the closing "#".

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace mountsim {

// "0" or "1".
std::optional<int> parseSwitch(std::string_view text);
// "0", "1" or "2".
std::optional<int> parseDriveMode(std::string_view text);
std::string formatDigit(int value);

// Four hexadecimal digits, either case: "0000" to "FFFF".
std::optional<int> parseHex4(std::string_view text);
// Four hexadecimal digits, 0 to 300 full-step pulses.
std::optional<int> parseBacklash(std::string_view text);
// Upper-case, four digits.
std::string formatHex4(int value);

// Speed-table entry "1" to "50", one or two digits.
std::optional<int> parseTopSpeed(std::string_view text);
std::string formatTwoDigits(int value);

// Object number of one to three decimal digits, leading zeros allowed, 1 to max.
std::optional<int> parseObjectNumber(std::string_view text, int max);

// Longitude "DDD*MM", east, 000*00 to 359*59, in arc-minutes.
std::optional<int> parseLongitude(std::string_view text);
std::string formatLongitude(int arcMinutes);

// Latitude "sDD*MM", -90*00 to +90*00, in arc-minutes.
std::optional<int> parseLatitude(std::string_view text);
std::string formatLatitude(int arcMinutes);

// Offset of local time from universal time "sHH.H", -12.0 to +14.0, in tenths of an hour.
std::optional<int> parseUtcOffset(std::string_view text);
std::string formatUtcOffset(int tenths);

// Time of day "HH:MM:SS".
std::optional<std::chrono::seconds> parseTimeOfDay(std::string_view text);
std::string formatTimeOfDay(std::chrono::seconds timeOfDay);

// Date "MM/DD/YY"; two-digit years 69 to 99 are 1969 to 1999, 00 to 68 are 2000 to 2068
// (the POSIX rule for two-digit years).
std::optional<std::chrono::year_month_day> parseDate(std::string_view text);
std::string formatDate(std::chrono::year_month_day date);

// Base constant: exactly eight decimal digits, 00000001 to 99999999.
std::optional<int> parseBaseConstant(std::string_view text);
std::string formatBaseConstant(int value);

// User object data: "HH:MM:SS sDD:MM:SS", then optionally a blank and a comment of printable
// bytes but "#" (bytes above 0x7F pass, for Shift JIS text). At most maxUserObjectLength bytes.
// What a state file holds is held to this too: only what the line could have set.
constexpr std::size_t maxUserObjectLength = 64;
bool isValidUserObject(std::string_view text);

// Right ascension in seconds of time as "HH:MM:SS" (truncated to the second).
std::string formatRightAscension(double seconds);
// Declination in arc-seconds as "sDD" <separator> "MM:SS" (truncated towards zero).
std::string formatDeclination(double arcSeconds, char separator);
// The short forms: "HH:MM.T" (tenths of a minute) and "sDD" <separator> "MM", truncated.
std::string formatRightAscensionShort(double seconds);
std::string formatDeclinationShort(double arcSeconds, char separator);

// A target's right ascension, "HH:MM:SS" or "HH:MM.T", in seconds of time.
std::optional<double> parseRightAscension(std::string_view text);
// A target's declination, "sDD*MM:SS" or "sDD*MM" ("*" or the byte 0xDF), -90 to +90 degrees,
// in arc-seconds.
std::optional<double> parseDeclination(std::string_view text);

// Longitude the classic way, west positive: a set takes "DDD*MM" with one to three digits of
// degrees, 0*00 to 359*59, a sign allowed ("-10*30" is 10*30 east); the query answers
// "sDDD*MM", -179*59 to +180*00 (east negative). Values are arc-minutes east, as the settings
// keep them.
std::optional<int> parseWestLongitude(std::string_view text);
std::string formatWestLongitude(int eastArcMinutes);

// Offset the classic way, universal time minus local time: a set takes "sH", "sHH", "sH.H",
// "sHH.H", "sHH:MM" or three digits of hours, "HHH:MM" (the sign may be left out), the query
// answers "sHH.H". Values are tenths of an hour
// of local time minus universal time, as the settings keep them, -12.0 to +14.0.
std::optional<int> parseUtcMinusLocal(std::string_view text);
std::string formatUtcMinusLocal(int utcOffsetTenths);

// Altitude of an alt-azimuth target "sDD*MM" (one or two digits of degrees, "*", 0xDF or ":",
// optionally ":SS" seconds, rounded), -90*00 to +90*00; azimuth "DDD*MM" (one to three digits),
// 000*00 to 359*59, north 0, east 90. Arc-minutes.
std::optional<int> parseTargetAltitude(std::string_view text);
std::optional<int> parseTargetAzimuth(std::string_view text);

// Elevation limit in whole degrees: a sign allowed, one or two digits, optionally followed by
// "*" or 0xDF ("00*", "10", "-05*"), -90 to +90. The query answers "sDD*" ("00*", "-05*").
std::optional<int> parseElevationLimit(std::string_view text);
std::string formatElevationLimit(int degrees);

// Site name: at most maxSiteNameLength printable bytes but "#" and ":" (above 0x7F allowed), may
// be empty: what ":SM" to ":SP" can carry.
constexpr std::size_t maxSiteNameLength = 15;
bool isValidSiteName(std::string_view text);

// Tracking frequency in hertz, a 60.0 Hz synchronous motor turning the axis once in 24 hours:
// one to three digits, optionally a point and one to five decimals ("60.1", "060.1",
// "60.16427"), 56.4 to 60.2 (lunar to a little past sidereal). The query answers "TT.T",
// truncated.
std::optional<double> parseTrackingFrequency(std::string_view text);
std::string formatTrackingFrequency(double hertz);

// Azimuth (north 0, east 90) in arc-seconds as "DDD" <separator> "MM'SS", or "DDD" <separator>
// "MM" short; altitude as "sDD" <separator> "MM'SS" or "sDD" <separator> "MM". Truncated.
std::string formatAzimuth(double arcSeconds, char separator, bool longForm);
std::string formatAltitude(double arcSeconds, char separator, bool longForm);

// Signed pulse count as a sign and eight decimal digits, wrapping past 99999999.
std::string formatPulseCount(long long count);

} // namespace mountsim
