/*
 * Converts between the text of commands and answers and the numbers the program keeps, such as
 * arc-minutes, arc-seconds, seconds of time and tenths of an hour. A parser checks the length and
 * marks, reads the digits through digitsAt and then tests the range; text that fails gives an
 * empty optional instead of a value forced into range. The formatters mostly split a magnitude by
 * integer division, choose the sign separately and print through one helper. Several parsers
 * accept more spellings than the matching formatter writes. The functions share no state, so they
 * can be called in any order.
 */
#include "text_forms.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace mountsim {

namespace {

// Value of `count` decimal digits at `pos`, or nothing if any is not a digit.
std::optional<int> digitsAt(std::string_view text, std::size_t pos, std::size_t count) {
    if (pos + count > text.size()) {
        return std::nullopt;
    }
    // The longest run asked for is eight digits, at most 99999999, which fits an int.
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// A missing sign gives nothing instead of plus, so each caller decides whether the sign is
// required (parseLatitude) or optional (parseTargetAltitude).
std::optional<int> signAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) {
        return std::nullopt;
    }
    if (text[pos] == '+') {
        return 1;
    }
    if (text[pos] == '-') {
        return -1;
    }
    return std::nullopt;
}

// LX200 controllers show the degree sign as 0xDF; a setter may send it instead of "*".
bool isDegreeMark(char c) {
    return c == '*' || c == '\xDF';
}

std::optional<int> singleDigitUpTo(std::string_view text, int max) {
    if (text.size() != 1) {
        return std::nullopt;
    }
    const auto value = digitsAt(text, 0, 1);
    if (!value || *value > max) {
        return std::nullopt;
    }
    return value;
}

// The attribute makes the compiler check the arguments against a literal format. The text must
// stay shorter than the 64-byte buffer, because the string is built from the length vsnprintf
// returns, and that counts the full text.
__attribute__((format(printf, 1, 2))) std::string printed(const char* format, ...) {
    char buffer[64];
    std::va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return std::string(buffer, static_cast<std::size_t>(length));
}

// Hours, minutes and seconds of an "HH:MM:SS" at `pos` with the hours below `maxHours`.
std::optional<int> clockTextAt(std::string_view text, std::size_t pos, int maxHours) {
    // The length test comes first so that the two colon lookups stay inside the text. Characters
    // after the eighth are not looked at; callers check the total length themselves.
    if (pos + 8 > text.size() || text[pos + 2] != ':' || text[pos + 5] != ':') {
        return std::nullopt;
    }
    const auto h = digitsAt(text, pos, 2);
    const auto m = digitsAt(text, pos + 3, 2);
    const auto s = digitsAt(text, pos + 6, 2);
    // The limit itself passes: 23 for the hours of a day, 90 for the degrees of a declination,
    // whose caller must then refuse 90 degrees with minutes or seconds.
    if (!h || !m || !s || *h > maxHours || *m > 59 || *s > 59) {
        return std::nullopt;
    }
    return (*h * 60 + *m) * 60 + *s;
}

// LX200 controllers show the degree sign as 0xDF; a setter may send it, "*", or ":" between
// degrees and minutes.
bool isSiteDegreeMark(char c) {
    return isDegreeMark(c) || c == ':';
}

// Seconds as "SS", "SS.S" or "SS.SS" at `pos` to the end of `text`.
std::optional<double> secondsFrom(std::string_view text, std::size_t pos) {
    const auto whole = digitsAt(text, pos, 2);
    if (!whole || *whole > 59) {
        return std::nullopt;
    }
    // Two digits were found at pos, so pos + 2 is at most the text's length and substr cannot
    // throw.
    const std::string_view fraction = text.substr(pos + 2);
    if (fraction.empty()) {
        return *whole;
    }
    // The size includes the point, so 2 or 3 means one or two decimals; a bare "12." is refused.
    if (fraction.size() < 2 || fraction.size() > 3 || fraction[0] != '.') {
        return std::nullopt;
    }
    const auto digits = digitsAt(fraction, 1, fraction.size() - 1);
    if (!digits) {
        return std::nullopt;
    }
    // The divisor follows the number of decimals: "07.5" gives 7 + 5/10 and "07.25" gives 7 +
    // 25/100.
    return *whole + *digits / (fraction.size() == 2 ? 10.0 : 100.0);
}
// "D*MM" with minDigits to maxDigits of degrees, then optionally ":SS", ":SS.S" or ":SS.SS"
// (seconds are rounded to the nearest minute): arc-minutes, or nothing if malformed.
std::optional<int> parseDegreesAndMinutes(std::string_view text, std::size_t minDigits,
                                          std::size_t maxDigits) {
    std::size_t mark = 0;
    while (mark < text.size() && text[mark] >= '0' && text[mark] <= '9') {
        ++mark;
    }
    // The scan stopped at the first character that is not a digit, so its index is also the count
    // of degree digits. The size test must precede the lookup of the mark.
    if (mark < minDigits || mark > maxDigits || mark >= text.size() ||
        !isSiteDegreeMark(text[mark])) {
        return std::nullopt;
    }
    const auto degrees = digitsAt(text, 0, mark);
    const auto minutes = digitsAt(text, mark + 1, 2);
    if (!degrees || !minutes || *minutes > 59) {
        return std::nullopt;
    }
    int total = *degrees * 60 + *minutes;
    // The two minute digits end at mark + 3, so this start lies within the text or exactly at its
    // end.
    const std::string_view rest = text.substr(mark + 3);
    if (!rest.empty()) {
        const auto seconds = rest[0] == ':' ? secondsFrom(rest, 1) : std::nullopt;
        if (!seconds) {
            return std::nullopt;
        }
        // Rounding works on the total, so it carries into the degrees: "35*59:30" becomes 2160,
        // which is 36 degrees. Callers test their limits afterwards, on the rounded value.
        total += *seconds >= 30.0 ? 1 : 0;
    }
    return total;
}

} // namespace

std::optional<int> parseSwitch(std::string_view text) {
    return singleDigitUpTo(text, 1);
}

std::optional<int> parseDriveMode(std::string_view text) {
    return singleDigitUpTo(text, 2);
}

std::string formatDigit(int value) {
    return std::to_string(value);
}

std::optional<int> parseHex4(std::string_view text) {
    if (text.size() != 4) {
        return std::nullopt;
    }
    // Both letter cases are read, though formatHex4 writes capitals. Four digits give 0 to 65535.
    int value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

std::optional<int> parseBacklash(std::string_view text) {
    const auto value = parseHex4(text);
    // The limit is decimal 300 while the text is hexadecimal: "012C" is the largest accepted and
    // "012D" is refused.
    if (!value || *value > 300) {
        return std::nullopt;
    }
    return value;
}

std::string formatHex4(int value) {
    // The X conversion takes an unsigned argument, hence the cast; 200 prints as "00C8".
    return printed("%04X", static_cast<unsigned>(value));
}

std::optional<int> parseTopSpeed(std::string_view text) {
    // One digit is enough here, so "5" and "05" both give 5, although the answer is written with
    // two.
    if (text.empty() || text.size() > 2) {
        return std::nullopt;
    }
    const auto value = digitsAt(text, 0, text.size());
    if (!value || *value < 1 || *value > 50) {
        return std::nullopt;
    }
    return value;
}

std::string formatTwoDigits(int value) {
    return printed("%02d", value);
}

std::optional<int> parseObjectNumber(std::string_view text, int max) {
    // Leading zeros may pad the number up to three digits, so "7" and "007" name the same object.
    // Numbering starts at 1.
    if (text.empty() || text.size() > 3) {
        return std::nullopt;
    }
    const auto value = digitsAt(text, 0, text.size());
    if (!value || *value < 1 || *value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> parseLongitude(std::string_view text) {
    // This form is strict: exactly "DDD*MM", without a sign or seconds, and ":" does not serve as
    // the degree mark as it does in parseLatitude.
    if (text.size() != 6 || !isDegreeMark(text[3])) {
        return std::nullopt;
    }
    const auto degrees = digitsAt(text, 0, 3);
    const auto minutes = digitsAt(text, 4, 2);
    if (!degrees || !minutes || *degrees > 359 || *minutes > 59) {
        return std::nullopt;
    }
    return *degrees * 60 + *minutes;
}

std::string formatLongitude(int arcMinutes) {
    return printed("%03d*%02d", arcMinutes / 60, arcMinutes % 60);
}

std::optional<int> parseLatitude(std::string_view text) {
    const auto sign = signAt(text, 0);
    if (!sign) {
        return std::nullopt;
    }
    const auto total = parseDegreesAndMinutes(text.substr(1), 2, 3);
    if (!total || *total > 90 * 60) {
        return std::nullopt;
    }
    // The sign is applied to the finished total, so "-00*30" gives -30; a sign carried by the
    // degrees alone would vanish at zero.
    return *sign * *total;
}

std::string formatLatitude(int arcMinutes) {
    const int magnitude = std::abs(arcMinutes);
    // Splitting the magnitude keeps the sign of small southern values: -30 prints as "-00*30",
    // while -30 / 60 would be a plain 0.
    return printed("%c%02d*%02d", arcMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::optional<int> parseUtcOffset(std::string_view text) {
    if (text.size() != 5 || text[3] != '.') {
        return std::nullopt;
    }
    const auto sign = signAt(text, 0);
    const auto hours = digitsAt(text, 1, 2);
    const auto tenths = digitsAt(text, 4, 1);
    if (!sign || !hours || !tenths) {
        return std::nullopt;
    }
    // Tenths of an hour: "-03.5" gives -(3 * 10 + 5) = -35. The accepted range runs from -12.0 to
    // +14.0 hours.
    const int value = *sign * (*hours * 10 + *tenths);
    if (value < -120 || value > 140) {
        return std::nullopt;
    }
    return value;
}

std::string formatUtcOffset(int tenths) {
    const int magnitude = std::abs(tenths);
    return printed("%c%02d.%d", tenths < 0 ? '-' : '+', magnitude / 10, magnitude % 10);
}

std::optional<std::chrono::seconds> parseTimeOfDay(std::string_view text) {
    // clockTextAt ignores what follows its eight characters, so this test is what refuses trailing
    // text.
    if (text.size() != 8) {
        return std::nullopt;
    }
    const auto total = clockTextAt(text, 0, 23);
    if (!total) {
        return std::nullopt;
    }
    return std::chrono::seconds(*total);
}

std::string formatTimeOfDay(std::chrono::seconds timeOfDay) {
    const long long total = timeOfDay.count();
    // The value must already lie within one day, as the hours are not wrapped; 45296 gives
    // 12:34:56.
    return printed("%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
}

std::optional<std::chrono::year_month_day> parseDate(std::string_view text) {
    if (text.size() != 8 || text[2] != '/' || text[5] != '/') {
        return std::nullopt;
    }
    const auto month = digitsAt(text, 0, 2);
    const auto day = digitsAt(text, 3, 2);
    const auto year = digitsAt(text, 6, 2);
    if (!month || !day || !year) {
        return std::nullopt;
    }
    // Two-digit years from 69 to 99 belong to the 1900s and the rest to the 2000s, so the span is
    // 1969 to 2068.
    const int fullYear = *year >= 69 ? 1900 + *year : 2000 + *year;
    const std::chrono::year_month_day date{std::chrono::year(fullYear),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // Days are checked against the month and the full year: 02/29/24 passes, 02/29/23 does not.
    if (!date.ok()) {
        return std::nullopt;
    }
    return date;
}

std::string formatDate(std::chrono::year_month_day date) {
    return printed("%02u/%02u/%02d", static_cast<unsigned>(date.month()),
                   static_cast<unsigned>(date.day()), static_cast<int>(date.year()) % 100);
}

std::optional<int> parseBaseConstant(std::string_view text) {
    if (text.size() != 8) {
        return std::nullopt;
    }
    const auto value = digitsAt(text, 0, 8);
    // Zero is refused, and the length test makes leading zeros compulsory: 195000 is sent as
    // "00195000".
    if (!value || *value == 0) {
        return std::nullopt;
    }
    return value;
}

std::string formatBaseConstant(int value) {
    return printed("%08d", value);
}

bool isValidUserObject(std::string_view text) {
    // The fixed part "HH:MM:SS sDD:MM:SS" takes 18 characters, so the lookups at 8 and 9 below are
    // within the text. A name may follow after a space.
    if (text.size() < 18 || text.size() > maxUserObjectLength) {
        return false;
    }
    if (!clockTextAt(text, 0, 23) || text[8] != ' ' || !signAt(text, 9)) {
        return false;
    }
    const auto declination = clockTextAt(text, 10, 90);
    // clockTextAt lets 90:59:59 through, so the total is tested too; only 90:00:00 passes at that
    // limit.
    if (!declination || *declination > 90 * 3600) {
        return false;
    }
    if (text.size() == 18) {
        return true;
    }
    if (text[18] != ' ') {
        return false;
    }
    // A "#" would end the command that sets it, and cut the answer that gives it back.
    for (const char c : text.substr(19)) {
        // Without the cast, a byte of 0x80 or more would be negative where char is signed and
        // would be refused as a control character. Such bytes, as in UTF-8 names, are allowed.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '#') {
            return false;
        }
    }
    return true;
}

std::string formatRightAscension(double seconds) {
    // Rounding down keeps 86399.9 at 23:59:59 instead of showing 24:00:00, and the remainder turns
    // 86400 into zero.
    const auto whole = static_cast<long long>(std::floor(seconds)) % 86400;
    return formatTimeOfDay(std::chrono::seconds(whole));
}

std::string formatDeclination(double arcSeconds, char separator) {
    const auto magnitude = static_cast<long long>(std::fabs(arcSeconds));
    // The fraction is dropped before the sign is chosen, so -0.4 shows as plus zero and not as a
    // negative zero.
    return printed("%c%02lld%c%02lld:%02lld", arcSeconds < 0 && magnitude > 0 ? '-' : '+',
                   magnitude / 3600, separator, magnitude / 60 % 60, magnitude % 60);
}

std::string formatRightAscensionShort(double seconds) {
    // Tenths of a minute are six-second steps.
    const auto steps = static_cast<long long>(std::floor(seconds / 6.0)) % 14400;
    // A day has 14400 steps, 600 to the hour and 10 to the minute: 45296 seconds is step 7549,
    // printed as "12:34.9".
    return printed("%02lld:%02lld.%lld", steps / 600, steps / 10 % 60, steps % 10);
}

std::string formatDeclinationShort(double arcSeconds, char separator) {
    const auto minutes = static_cast<long long>(std::fabs(arcSeconds)) / 60;
    // The sign depends on whole minutes here: -59 arc-seconds shows as zero and gets a plus, while
    // -60 shows as minus one minute.
    return printed("%c%02lld%c%02lld", arcSeconds < 0 && minutes > 0 ? '-' : '+', minutes / 60,
                   separator, minutes % 60);
}

std::optional<double> parseRightAscension(std::string_view text) {
    // The length tells the two forms apart: eight characters or more must be the form with
    // seconds, and exactly seven is "HH:MM.T".
    if (text.size() >= 8 && text[2] == ':' && text[5] == ':') {
        // "HH:MM:SS", with tenths or hundredths of a second allowed.
        const auto h = digitsAt(text, 0, 2);
        const auto m = digitsAt(text, 3, 2);
        const auto seconds = secondsFrom(text, 6);
        if (!h || !m || !seconds || *h > 23 || *m > 59) {
            return std::nullopt;
        }
        return (*h * 60 + *m) * 60 + *seconds;
    }
    if (text.size() != 7 || text[2] != ':' || text[5] != '.') {
        return std::nullopt;
    }
    const auto h = digitsAt(text, 0, 2);
    const auto m = digitsAt(text, 3, 2);
    const auto tenths = digitsAt(text, 6, 1);
    if (!h || !m || !tenths || *h > 23 || *m > 59) {
        return std::nullopt;
    }
    // Each tenth of a minute is six seconds, so "12:34.9" gives 45240 + 54 = 45294.
    return (*h * 60 + *m) * 60 + *tenths * 6;
}

std::optional<double> parseDeclination(std::string_view text) {
    if (text.size() < 6 || !isSiteDegreeMark(text[3])) {
        return std::nullopt;
    }
    const auto sign = signAt(text, 0);
    const auto degrees = digitsAt(text, 1, 2);
    const auto minutes = digitsAt(text, 4, 2);
    // Absent seconds count as zero, while malformed ones clear the optional, so the one test below
    // covers both cases.
    std::optional<double> seconds = 0.0;
    if (text.size() > 6) {
        seconds = text[6] == ':' ? secondsFrom(text, 7) : std::nullopt;
    }
    if (!sign || !degrees || !minutes || !seconds || *minutes > 59) {
        return std::nullopt;
    }
    const double total = (*degrees * 60 + *minutes) * 60 + *seconds;
    // The comparison includes the fraction, so "+90*00:00.1" is refused. The sign comes in
    // afterwards, which lets "-00*30" stay negative.
    if (total > 90 * 3600) {
        return std::nullopt;
    }
    return *sign * total;
}

std::optional<int> parseWestLongitude(std::string_view text) {
    int sign = 1;
    if (const auto given = signAt(text, 0)) {
        sign = *given;
        text.remove_prefix(1);
    }
    // One to three digits of degrees: clients write -10*30 as readily as 010*30.
    const auto west = parseDegreesAndMinutes(text, 1, 3);
    constexpr int turn = 360 * 60;
    if (!west || *west >= turn) {
        return std::nullopt;
    }
    // Turns west-positive into east, 0 to 21599: "74*00" is 4440 west and gives 17160, while
    // "-10*30" gives 630. Zero west makes a full turn, which the remainder brings back to 0.
    return ((turn - sign * *west) % turn + turn) % turn;
}

std::string formatWestLongitude(int eastArcMinutes) {
    constexpr int turn = 360 * 60;
    int west = (turn - eastArcMinutes) % turn;
    // Values beyond half a turn are written as negative west: 8100 east is 13500 west, then -8100,
    // printed "-135*00". Exactly 180 degrees keeps its plus.
    if (west > turn / 2) {
        west -= turn;
    }
    const int magnitude = std::abs(west);
    return printed("%c%03d*%02d", west < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::optional<int> parseUtcMinusLocal(std::string_view text) {
    int sign = 1;
    if (const auto given = signAt(text, 0)) {
        sign = *given;
        text.remove_prefix(1);
    }
    const std::size_t mark = text.find_first_of(".:");
    // With no mark found, the position is npos and substr takes the whole text as hours.
    const std::string_view hoursText = text.substr(0, mark);
    // Three digits too: drivers write the hours with "%03d" ("005:00").
    if (hoursText.empty() || hoursText.size() > 3) {
        return std::nullopt;
    }
    const auto hours = digitsAt(hoursText, 0, hoursText.size());
    std::optional<int> tenths = 0;
    if (mark != std::string_view::npos && text[mark] == '.') {
        tenths = text.size() == mark + 2 ? digitsAt(text, mark + 1, 1) : std::nullopt;
    } else if (mark != std::string_view::npos) {
        // "HH:MM": the offset is kept in tenths of an hour, six minutes each.
        const auto minutes = text.size() == mark + 3 ? digitsAt(text, mark + 1, 2) : std::nullopt;
        // Only multiples of six minutes are exact tenths: "05:30" gives 5 tenths, while "05:45" is
        // refused instead of rounded.
        tenths = minutes && *minutes < 60 && *minutes % 6 == 0 ? std::optional(*minutes / 6)
                                                               : std::nullopt;
    }
    if (!hours || !tenths) {
        return std::nullopt;
    }
    // The text holds universal minus local time and the program keeps local minus universal, so
    // the sign flips: "-09" gives 90. The limits apply to the flipped value.
    const int localMinusUtc = -sign * (*hours * 10 + *tenths);
    if (localMinusUtc < -120 || localMinusUtc > 140) {
        return std::nullopt;
    }
    return localMinusUtc;
}

std::string formatUtcMinusLocal(int utcOffsetTenths) {
    return formatUtcOffset(-utcOffsetTenths);
}

std::optional<int> parseTargetAltitude(std::string_view text) {
    const auto sign = signAt(text, 0);
    const auto total = parseDegreesAndMinutes(sign ? text.substr(1) : text, 1, 2);
    // Tested after rounding, so "89*59:30" becomes 90 degrees and passes, while "90*00:30" does
    // not.
    if (!total || *total > 90 * 60) {
        return std::nullopt;
    }
    return sign.value_or(1) * *total;
}

std::optional<int> parseTargetAzimuth(std::string_view text) {
    const auto total = parseDegreesAndMinutes(text, 1, 3);
    // "359*59:30" rounds up to a full turn and is refused, not wrapped to zero.
    if (!total || *total >= 360 * 60) {
        return std::nullopt;
    }
    return total;
}

std::optional<int> parseElevationLimit(std::string_view text) {
    const auto sign = signAt(text, 0);
    if (sign) {
        text.remove_prefix(1);
    }
    // Both the sign and the degree mark may be left out, so "+30*", "30*" and "30" all give 30.
    // The mark has to go before the length test, which counts digits alone.
    if (!text.empty() && isDegreeMark(text.back())) {
        text.remove_suffix(1);
    }
    if (text.empty() || text.size() > 2) {
        return std::nullopt;
    }
    const auto degrees = digitsAt(text, 0, text.size());
    if (!degrees || *degrees > 90) {
        return std::nullopt;
    }
    return sign.value_or(1) * *degrees;
}

std::string formatElevationLimit(int degrees) {
    // A positive limit is written without a plus: 30 gives "30*" and -5 gives "-05*".
    return degrees < 0 ? printed("-%02d*", -degrees) : printed("%02d*", degrees);
}

bool isValidSiteName(std::string_view text) {
    if (text.size() > maxSiteNameLength) {
        return false;
    }
    // What the set command can carry: a "#" ends it and a ":" starts the next command.
    for (const char c : text) {
        // As unsigned values, bytes from 0x80 up pass the control-character test, so a name may
        // hold UTF-8 text. An empty name is accepted as well.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '#' || c == ':') {
            return false;
        }
    }
    return true;
}

std::optional<double> parseTrackingFrequency(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // A point must have decimals after it: "60" is accepted and "60." is not.
    if (whole.empty() || whole.size() > 3 || decimals.size() > 5 ||
        (point != std::string_view::npos && decimals.empty())) {
        return std::nullopt;
    }
    const auto units = digitsAt(whole, 0, whole.size());
    const auto fraction =
        decimals.empty() ? std::optional(0) : digitsAt(decimals, 0, decimals.size());
    if (!units || !fraction) {
        return std::nullopt;
    }
    const double hertz = *units + *fraction / std::pow(10.0, static_cast<double>(decimals.size()));
    // The margin lets the end values 56.4 and 60.2 pass even if binary fractions put the computed
    // number slightly outside.
    if (hertz < 56.4 - 1e-9 || hertz > 60.2 + 1e-9) {
        return std::nullopt;
    }
    return hertz;
}

std::string formatTrackingFrequency(double hertz) {
    // Further decimals are cut, not rounded: 60.164 shows as "60.1". The small addition keeps a
    // product that falls just short of a whole tenth from losing that tenth.
    const auto tenths = static_cast<long long>(std::floor(hertz * 10.0 + 1e-9));
    return printed("%02lld.%lld", tenths / 10, tenths % 10);
}

namespace {

// The sign is dropped here, so a caller that needs one adds it. degreesFormat must take exactly
// one long long.
std::string formatAngle(const char* degreesFormat, double arcSeconds, char separator,
                        bool longForm) {
    const auto magnitude = static_cast<long long>(std::fabs(arcSeconds));
    const std::string degrees = printed(degreesFormat, magnitude / 3600);
    if (!longForm) {
        return degrees + separator + printed("%02lld", magnitude / 60 % 60);
    }
    return degrees + separator + printed("%02lld'%02lld", magnitude / 60 % 60, magnitude % 60);
}

} // namespace

std::string formatAzimuth(double arcSeconds, char separator, bool longForm) {
    // The angle should already be within one turn and not negative, since nothing here wraps it or
    // shows a sign.
    return formatAngle("%03lld", arcSeconds, separator, longForm);
}

std::string formatAltitude(double arcSeconds, char separator, bool longForm) {
    // No minus sign before a value that shows as zero.
    const bool negative =
        arcSeconds < 0 && static_cast<long long>(std::fabs(arcSeconds)) / (longForm ? 1 : 60) > 0;
    return (negative ? "-" : "+") + formatAngle("%02lld", arcSeconds, separator, longForm);
}

std::string formatPulseCount(long long count) {
    // The remainder keeps the count to eight digits, so it rolls over like a counter: 100000005
    // prints as "+00000005". The sign is still taken from the full count.
    const long long magnitude = (count < 0 ? -count : count) % 100000000;
    return printed("%c%08lld", count < 0 ? '-' : '+', magnitude);
}

} // namespace mountsim
