#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mountsim {

// One thing the framer found in the byte stream.
struct Frame {
    enum class Kind {
        Command,        // text between ":" and "#"
        AlignmentQuery, // a lone 0x06 byte, outside any command
        Ignored,        // bytes that nothing will answer, kept so the trace can show them
    };
    Kind kind;
    std::string text; // Command: the text without ":" and "#"; Ignored: the bytes
};

// Cuts the byte stream from the line into command texts. A command starts at ":" and ends
// at "#"; a "#" before the ":" is optional (a "#" outside a command is taken as that lead-in).
// A 0x06 byte outside a command asks for the mount's alignment. Any other byte outside a
// command is ignored. A ":" inside a command starts it again (resynchronising after a lost
// "#"; the cut-off start is ignored), except in a value that holds colons itself, as the form
// of the command's row in the command table says (colonAfter, commands.h): in a time, an angle
// or a date (":SL12:00:00#", ":Sg074:30#", ":SG+05:00#", ":Br00:00:00#") a ":" followed by a
// digit belongs to the value (no command code begins with a digit), and in the data of ":&Un="
// any ":" does. A command longer than maxCommandLength is ignored whole.
class Framer {
public:
    static constexpr std::size_t maxCommandLength = 128;
    static constexpr char alignmentQuery = '\x06';

    // What these bytes complete, in order. Ignored bytes are reported at the end of each call
    // (or where a command starts), so a run of them becomes one frame.
    std::vector<Frame> feed(std::string_view bytes);

    // Forgets a partly received command (a new connection starts clean).
    void reset();

private:
    void append(char byte);
    void restart(std::vector<Frame>& frames);
    void ignore(std::string_view bytes);
    void flushIgnored(std::vector<Frame>& frames);

    bool inCommand_ = false;
    bool pendingColon_ = false; // a ":" in a value, until the next byte tells
    std::string command_;
    std::string ignored_;
};

// The command texts among the frames, in order.
std::vector<std::string> commandsOf(const std::vector<Frame>& frames);

} // namespace mountsim
