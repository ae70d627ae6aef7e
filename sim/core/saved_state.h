#pragma once

#include "settings.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace mountsim {

constexpr int userObjectCount = 32;

// User objects 1..32 (index 0 is object 1); an empty text is an empty slot.
using UserObjects = std::array<std::string, userObjectCount>;

// The drive's two base constants; the standard value is the one the object tool starts with.
struct BaseConstants {
    int rightAscension = 195000;
    int declination = 195000;
};

// What the controller keeps across a restart. Each part has its own save command:
// ":/NEW#" the settings, ":&UNEW#" the user objects, ":&XNEW#" the base constants.
struct SavedState {
    Settings settings;
    UserObjects userObjects;
    BaseConstants constants;
};

using Warn = std::function<void(const std::string&)>;

// The state file's text: one "key=value" line for each value, values in their line form.
std::string writeStateText(const SavedState& state);

// Reads what writeStateText wrote. A line that is not understood is reported through `warn`
// and skipped, so a damaged file costs only its damaged lines.
SavedState readStateText(std::string_view text, const Warn& warn);

} // namespace mountsim
