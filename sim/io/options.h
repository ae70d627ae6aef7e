#pragma once

#include "controller.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mountsim {

enum class LineKind { Pty, Tcp };

// After answering `command`, send `bytes` random bytes.
struct NoiseRule {
    std::string command;
    std::size_t bytes = 0;
};

// Faults and timing put on the replies, for testing the tools against a bad line.
struct FaultOptions {
    std::chrono::milliseconds delay{0};
    int dropEvery = 0;         // 0: drop nothing
    std::size_t splitSize = 0; // 0: send each reply whole
    std::chrono::milliseconds splitGap{0};
    std::vector<NoiseRule> noiseOn;
    std::vector<std::string> hangupOn;
};

// The site the mount stands at from the start, in place of the one it kept (--site).
struct SiteOption {
    int eastArcMinutes = 0;  // 0 to 359*60+59
    int northArcMinutes = 0; // -90*60 to +90*60
};

struct Options {
    bool help = false;
    bool version = false;
    LineKind line = LineKind::Pty;
    std::string linkPath; // empty: no link
    int tcpPort = 0;
    std::string statePath;          // empty: the default under the user's state directory
    std::string tracePath;          // empty: no trace; "-": standard output
    std::optional<Dialect> dialect; // none: chosen on each line (Session)
    std::optional<SiteOption> site; // none: the site kept in the state file
    FaultOptions faults;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws UsageError with a message naming the offending option.
Options parseOptions(const std::vector<std::string>& args);

// The arguments after the program's name; none when the caller passed not even the name (argc 0).
std::vector<std::string> argumentsOf(int argc, char** argv);

std::string usageText();

// The code of a command as the user writes it on the command line (":GR#", "#:GR#" or "GR"):
// the text the framer gives for it ("GR").
std::string commandCode(std::string_view commandText);

} // namespace mountsim
