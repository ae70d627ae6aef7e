// The one way a text or the bytes of the line are written where a control byte must not go: a
// trace's line, a message, a tip. Control bytes (below 0x20, and 0x7F) are always written \xHH,
// in capitals; the forms differ in what else they escape.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class Escape {
    // The line's bytes, which need not be text: every byte but printable ASCII as \xHH, and a
    // backslash as \\ so that an escape reads as one. The trace's "->" and "<-", as the
    // simulator's trace writes them.
    Bytes,
    // A text on one line of the trace: control bytes as \xHH and a backslash as \\; UTF-8 as it
    // is.
    Text,
    // A text in a message for the user (a path, a name): control bytes as \xHH, the rest as it is.
    Message,
};

// `text` in the form, at most `limit` bytes of it kept (a limit under 8 keeps all): the middle is
// given up for "…" when it is longer, and UTF-8 is cut only between characters.
std::string Escaped(std::string_view text, Escape form, std::size_t limit = std::string::npos);
