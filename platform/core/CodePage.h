// The tools' ANSI code page, Windows Shift JIS (CP932): what the command line's text becomes on
// the line, and how received bytes become text. Text outside is UTF-8.
#pragma once

#include <string>
#include <string_view>

// UTF-8 text to CP932 bytes. ASCII is unchanged; a character CP932 lacks becomes "?", as the
// Windows conversion does with its default character.
std::string ToAnsi(std::string_view utf8);

// CP932 bytes to UTF-8 text. A byte that starts no valid character, or a lead byte whose trail
// is missing, becomes U+FFFD and the conversion goes on with the next byte, so one bad byte never
// hides what follows it.
std::string FromAnsi(std::string_view bytes);
