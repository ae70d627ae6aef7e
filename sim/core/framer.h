#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mountsim {

// Cuts the byte stream from the line into command texts. A command starts at ":" and ends
// at "#"; a "#" before the ":" is optional, and bytes outside a command are ignored. A ":"
// inside a command starts it again (resynchronising after a lost "#"), except inside the
// arguments that hold colons themselves: the time of ":SL" and the data of ":&Un=". A command
// longer than maxCommandLength is dropped whole.
class Framer {
public:
    static constexpr std::size_t maxCommandLength = 128;

    // The texts between ":" and "#" of the commands completed by these bytes, in order.
    std::vector<std::string> feed(std::string_view bytes);

    // Forgets a partly received command (a new connection starts clean).
    void reset();

private:
    bool colonBelongsToArgument() const;

    bool inCommand_ = false;
    std::string command_;
};

} // namespace mountsim
