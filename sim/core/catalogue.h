#pragma once

#include <optional>
#include <string_view>

namespace mountsim {

constexpr int messierCount = 110;

// J2000 position of Messier object `number` (1..110) as "HH:MM:SS sDD:MM:SS", the form of a
// user object's data; nothing for another number.
std::optional<std::string_view> messierPosition(int number);

} // namespace mountsim
