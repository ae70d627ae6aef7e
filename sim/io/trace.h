#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace mountsim {

// Printable ASCII as is, a backslash doubled, any other byte as \xHH.
std::string escapeBytes(std::string_view bytes);

// One line per command, per reply and per event, each with the seconds since the trace
// began on the monotonic clock:
//   "     0.123456 -> :GR#"   a command as received
//   "     0.123460 -> (ignored) abc"   received bytes that nothing answers
//   "     0.124001 <- 12:34:56#"   bytes written (or dropped) as a reply
//   "     0.500000 -- hang-up on :GD#"   an event
// With several TCP connections, "who" names the connection ("[2] ") before the text.
class Trace {
public:
    // `path` empty: no trace; "-": standard output. Throws if the file cannot be opened.
    explicit Trace(const std::string& path);
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // `label` empty: a plain command (or answer); otherwise it is shown in parentheses.
    void received(std::string_view who, std::string_view bytes, std::string_view label = {});
    void reply(std::string_view who, std::string_view bytes, std::string_view label = {});
    void event(std::string_view text);
    // An event in the simulator's own words, which may hold UTF-8 ("135°E"): written as is,
    // so it holds nothing a peer sent.
    void note(std::string_view ownText);

private:
    void line(std::string_view marker, std::string_view who, std::string_view label,
              std::string_view bytes);
    void write(std::string_view marker, std::string_view text);

    std::FILE* file_ = nullptr;
    bool owned_ = false;
    std::chrono::steady_clock::time_point start_;
};

} // namespace mountsim
