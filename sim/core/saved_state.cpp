/*
 * Turns a SavedState into "key=value" text, one entry per line, and builds a SavedState back from
 * such text. Both directions take their keys from the same settings table and key helpers, so a
 * key changed there changes for writing and reading alike. Reading starts from a default
 * SavedState and applies each line on its own: a missing or rejected entry leaves the value as it
 * was, and the later of two valid duplicates wins.
 */
#include "saved_state.h"

#include "text_forms.h"

#include <cstdio>

namespace mountsim {

namespace {

// Starts with "#", so the reader skips it like any other such line; its wording is not checked.
constexpr std::string_view header = "# mountsim saved state\n";

// Numbers below 10 are padded: 1 gives "user01", and a line with the key "user1" matches nothing.
std::string userObjectKey(int number) {
    char key[16]; // room for any int, though numbers run 1 to 32
    std::snprintf(key, sizeof key, "user%02d", number);
    return key;
}

// `index` counts from 0 but the key counts from 1, so index 0 with "latitude" gives
// "site1-latitude".
std::string siteKey(std::size_t index, std::string_view what) {
    return "site" + std::to_string(index + 1) + "-" + std::string(what);
}

std::string siteNameKey(std::size_t index) {
    return siteKey(index, "name");
}

// The stored site coordinates: "siteN-longitude" and "siteN-latitude".
bool applySiteLine(Settings& settings, std::string_view key, std::string_view value) {
    // Only a single digit 1 to 4 passes ("04" and "5" do not), as writeStateText uses site - 1 as
    // a slot index.
    if (key == "site") {
        const auto number = value.size() == 1 && value[0] >= '1' && value[0] <= '4'
                                ? std::optional(value[0] - '0')
                                : std::nullopt;
        if (number) {
            settings.site = *number;
        }
        return number.has_value();
    }
    for (std::size_t index = 0; index < settings.siteLongitudes.size(); ++index) {
        if (key == siteKey(index, "longitude") || key == siteKey(index, "latitude")) {
            const bool longitude = key == siteKey(index, "longitude");
            const auto parsed = longitude ? parseLongitude(value) : parseLatitude(value);
            if (parsed) {
                (longitude ? settings.siteLongitudes : settings.siteLatitudes)[index] = *parsed;
            }
            return parsed.has_value();
        }
    }
    return false;
}

// Applies one "key=value"; false if the key is unknown or the value malformed.
bool applyLine(SavedState& state, std::string_view key, std::string_view value) {
    // The table is searched first, so a key listed there hides the same key in the checks below.
    for (const SettingField& field : settingFields()) {
        if (key == field.key) {
            const auto parsed = field.parse(value);
            if (parsed) {
                state.settings.*field.member = *parsed;
            }
            return parsed.has_value();
        }
    }
    if (key == "ra-constant" || key == "dec-constant") {
        const auto parsed = parseBaseConstant(value);
        if (parsed) {
            (key == "ra-constant" ? state.constants.rightAscension : state.constants.declination) =
                *parsed;
        }
        return parsed.has_value();
    }
    // False may mean a malformed site value as well as a foreign key. Going on is harmless, since
    // no later check matches those keys and the line still ends as rejected.
    if (applySiteLine(state.settings, key, value)) {
        return true;
    }
    for (std::size_t index = 0; index < state.settings.siteNames.size(); ++index) {
        if (key == siteNameKey(index)) {
            if (!isValidSiteName(value)) {
                return false;
            }
            state.settings.siteNames[index] = std::string(value);
            return true;
        }
    }
    for (int number = 1; number <= userObjectCount; ++number) {
        if (key == userObjectKey(number)) {
            if (!isValidUserObject(value)) {
                return false;
            }
            state.userObjects[number - 1] = std::string(value);
            return true;
        }
    }
    return false;
}

} // namespace

std::string writeStateText(const SavedState& state) {
    std::string text(header);
    for (const SettingField& field : settingFields()) {
        text.append(field.key).append("=");
        text.append(field.format(state.settings.*field.member)).append("\n");
    }
    for (std::size_t index = 0; index < state.settings.siteNames.size(); ++index) {
        // Values are written without escaping, so a name holding a newline would be read back as
        // two lines.
        text.append(siteNameKey(index)).append("=");
        text.append(state.settings.siteNames[index]).append("\n");
    }
    // The slot of the site in use holds what it held when the site was chosen; the
    // coordinates in use are its own now.
    const Settings& settings = state.settings;
    // With site 2 this is 1, so the longitude and latitude in use go out under "site2-" and the
    // other slots go out as stored.
    const auto inUse = static_cast<std::size_t>(settings.site - 1);
    text.append("site=").append(std::to_string(settings.site)).append("\n");
    for (std::size_t index = 0; index < settings.siteLongitudes.size(); ++index) {
        const bool current = index == inUse;
        text.append(siteKey(index, "longitude")).append("=");
        text.append(formatLongitude(current ? settings.longitude : settings.siteLongitudes[index]));
        text.append("\n").append(siteKey(index, "latitude")).append("=");
        text.append(formatLatitude(current ? settings.latitude : settings.siteLatitudes[index]));
        text.append("\n");
    }
    text.append("ra-constant=").append(formatBaseConstant(state.constants.rightAscension));
    text.append("\ndec-constant=").append(formatBaseConstant(state.constants.declination));
    text.append("\n");
    for (int number = 1; number <= userObjectCount; ++number) {
        const std::string& data = state.userObjects[number - 1];
        // Empty entries get no line; on reading, their slots stay as a default SavedState has
        // them.
        if (!data.empty()) {
            text.append(userObjectKey(number)).append("=").append(data).append("\n");
        }
    }
    return text;
}

SavedState readStateText(std::string_view text, const Warn& warn) {
    SavedState state;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline is still handled: `end` is npos, `line` takes all that
        // remains, and emptying `text` ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        // Skipped lines have already been counted, so the number in a warning is the line's true
        // place in the text.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // The first "=" splits the line, so a value may hold more of them: "user01=a=b" gives the
        // value "a=b".
        const std::size_t equals = line.find('=');
        const bool applied = equals != std::string_view::npos &&
                             applyLine(state, line.substr(0, equals), line.substr(equals + 1));
        // A rejected line never stops the reading; without a `warn` callback it is dropped
        // silently.
        if (!applied && warn) {
            warn("state file line " + std::to_string(lineNumber) + " ignored: not a known " +
                 "key with a valid value");
        }
    }
    return state;
}

} // namespace mountsim
