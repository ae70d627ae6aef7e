// The name a user sees for a port number: "COM1" to "COM4" in the window, the same form in the
// ports file, in the environment variables that name a device, and in every message.
#pragma once

#include <string>

inline std::string ComName(int number) {
    return "COM" + std::to_string(number);
}
