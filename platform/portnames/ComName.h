// The name a user sees for a port number: "COM1" to "COM4" in the window, the same form in the
// ports file, in the environment variables that name a device, and in every message. Made and
// read here only.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

inline std::string ComName(int number) {
    return "COM" + std::to_string(number);
}

// "COM3" (any letter case) -> 3; 0 when the text is not a COM name from COM1 to COM255 (a leading
// zero, a sign or anything after the digits makes it none).
inline int ComNumberOf(std::string_view text) {
    if (text.size() < 4 || text.size() > 6)
        return 0;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != "COM"[i])
            return 0;
    if (text[3] == '0')
        return 0;
    int number = 0;
    for (std::size_t i = 3; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        number = number * 10 + (text[i] - '0');
    }
    return number <= 255 ? number : 0;
}
