// The forms a COM number's value takes, one row for each kind of line (LineForms.cpp): a terminal
// device is an absolute path with no prefix, every other kind is known by its prefix
// ("tcp:HOST:PORT", a serial server). The numbering holds a value to its form before it lets it
// stand for a port, and looks at a device only where the form has one. How each kind opens is the
// serial layer's, in a row by the same prefix (platform/serial/LineSchemes.cpp).
#pragma once

#include <span>
#include <string>

struct LineForm {
    const char* prefix; // what its values start with; "" for the terminal device
    // Why `rest`, the value after the prefix, cannot name a line of this kind, as the user is
    // told; "" when it can.
    std::string (*problem)(const std::string& rest);
    bool device; // there is a device to look at before opening: present, permitted, in use
};

// The form of `value`: the row whose prefix it starts with, the terminal device's when none.
const LineForm& FormOf(const std::string& value);

// Every row, the terminal device's last.
std::span<const LineForm> LineForms();
