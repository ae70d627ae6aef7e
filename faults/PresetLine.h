#pragma once

#include <cstdint>
#include <string>

// Sets the line at `path` to `bitsPerSecond` (any number, as the kernel allows) and RTS/CTS on
// or off, then closes it again; what a program that used the line before leaves behind. False
// when the driver would not take it.
bool PresetLine(const std::string& path, std::uint32_t bitsPerSecond, bool rtsCts);
