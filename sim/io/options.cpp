/*
 * Turns the program's arguments into one Options value and holds the help text. The arguments go
 * through a single left-to-right loop, in which small helpers convert numbers, two-part values,
 * the site and command texts, and then through checks on combinations that need the whole list.
 * Malformed or out-of-range input ends the parse with a UsageError that quotes the text at fault
 * where there is one. Commands named in fault rules are stored in the framer's form, so they can
 * be compared with what arrives on the line.
 */
#include "options.h"

#include <charconv>
#include <cmath>

namespace mountsim {

namespace {

// The whole text has to be consumed, so "20ms" fails although from_chars reads 20 from it. Empty
// text, a leading blank or a plus sign, and values too large for long long fail through the error
// code. Callers narrow the result with a cast and rely on max fitting the narrower type.
long long number(std::string_view option, std::string_view text, long long min, long long max) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        throw UsageError(std::string(option) + ": expected a whole number from " +
                         std::to_string(min) + " to " + std::to_string(max) + ", got '" +
                         std::string(text) + "'");
    }
    return value;
}

// Splits "A:B" at its last ":" (the command text before it holds a ":" itself).
std::pair<std::string_view, std::string_view> splitLast(std::string_view option,
                                                        std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        throw UsageError(std::string(option) + ": expected two parts joined by ':', got '" +
                         std::string(text) + "'");
    }
    // Both parts are views into the caller's text, so that text must outlive them. Either part may
    // be empty here; number() and checkedCommand() reject an empty one.
    return {text.substr(0, colon), text.substr(colon + 1)};
}

// "LONGITUDE,LATITUDE" in degrees, east and north positive ("2.35,48.86", "-74,40.7").
SiteOption siteOption(std::string_view text) {
    const auto degrees = [&](std::string_view part, double min, double max) {
        double value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The range test is written negated because from_chars accepts "nan", and both comparisons
        // are false for NaN. Testing for value < min or value > max would let it through.
        if (part.empty() || error != std::errc() || end != part.data() + part.size() ||
            !(value >= min && value <= max)) {
            throw UsageError("--site: expected LONGITUDE,LATITUDE in degrees, east and north "
                             "positive (2.35,48.86 or -74,40.7), got '" +
                             std::string(text) + "'");
        }
        // Rounds to the nearest arc-minute: 48.86 degrees is 2931.6, stored as 2932.
        return static_cast<int>(std::lround(value * 60));
    };
    const std::size_t comma = text.find(',');
    const std::string_view longitude = text.substr(0, comma);
    // Without a comma the longitude is the whole text and the latitude is empty, which degrees()
    // rejects. A second comma stays in the latitude and fails there as unread text.
    const std::string_view latitude =
        comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const int east = degrees(longitude, -180, 360);
    // Brings the longitude into 0 to 21599 arc-minutes east. The remainder keeps the sign in C++,
    // hence the added turn and second remainder: -74 degrees is -4440, which becomes 17160, and
    // 360 degrees becomes 0.
    return {((east % (360 * 60)) + 360 * 60) % (360 * 60), degrees(latitude, -90, 90)};
}

// Texts such as "#", ":" or ":#" strip down to nothing and are refused, so no rule is stored with
// an empty command.
std::string checkedCommand(std::string_view option, std::string_view text) {
    std::string code = commandCode(text);
    if (code.empty()) {
        throw UsageError(std::string(option) + ": expected a command such as :GR#, got '" +
                         std::string(text) + "'");
    }
    return code;
}

} // namespace

std::string commandCode(std::string_view commandText) {
    // All leading "#" go, but only one ":" and one closing "#", so "##:GR#" gives "GR" while
    // "::GR#" keeps a colon and gives ":GR".
    while (commandText.starts_with('#')) {
        commandText.remove_prefix(1);
    }
    if (commandText.starts_with(':')) {
        commandText.remove_prefix(1);
    }
    if (commandText.ends_with('#')) {
        commandText.remove_suffix(1);
    }
    return std::string(commandText);
}

// A repeated option overwrites its earlier value, except --noise-on and --hangup-on, which add a
// rule each time.
Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    bool pty = false;
    bool tcp = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::string inlineValue;
        bool hasInlineValue = false;
        // Only the first "=" splits, so "--link=a=b" has the value "a=b". The value is copied out
        // before resize() cuts the option down to its name.
        if (const std::size_t equals = option.find('=');
            option.starts_with("--") && equals != std::string::npos) {
            inlineValue = option.substr(equals + 1);
            option.resize(equals);
            hasInlineValue = true;
        }
        // Taking a separate value moves i past it, so a branch must call this no more than once.
        // The next argument is taken whatever it looks like, which lets "--site -74,40.7" work.
        auto value = [&]() -> std::string {
            if (hasInlineValue) {
                return inlineValue;
            }
            if (i + 1 >= args.size()) {
                throw UsageError(option + ": a value is missing");
            }
            return args[++i];
        };

        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--version") {
            options.version = true;
        } else if (option == "--pty") {
            pty = true;
        } else if (option == "--link") {
            options.linkPath = value();
            if (options.linkPath.empty()) {
                throw UsageError("--link: the path is empty");
            }
        } else if (option == "--tcp") {
            tcp = true;
            options.tcpPort = static_cast<int>(number(option, value(), 0, 65535));
        } else if (option == "--state") {
            options.statePath = value();
            if (options.statePath.empty()) {
                throw UsageError("--state: the path is empty");
            }
        } else if (option == "--trace") {
            options.tracePath = value();
            if (options.tracePath.empty()) {
                throw UsageError("--trace: the path is empty (use - for standard output)");
            }
        } else if (option == "--dialect") {
            const std::string name = value();
            if (name == "native") {
                options.dialect = Dialect::Native;
            } else if (name == "classic") {
                options.dialect = Dialect::Classic;
            } else {
                throw UsageError("--dialect: expected native or classic, got '" + name + "'");
            }
        } else if (option == "--site") {
            options.site = siteOption(value());
        } else if (option == "--delay") {
            options.faults.delay = std::chrono::milliseconds(number(option, value(), 0, 60000));
        } else if (option == "--drop") {
            // The minimum is 1 because 0 in dropEvery means that nothing is dropped; that state
            // comes from leaving the option out.
            options.faults.dropEvery = static_cast<int>(number(option, value(), 1, 1000000));
        } else if (option == "--split") {
            // The value needs a named string: size and gap are views into it and are still read
            // after the split. With "16:20" they are 16 bytes and 20 milliseconds.
            const std::string text = value();
            const auto [size, gap] = splitLast(option, text);
            options.faults.splitSize = static_cast<std::size_t>(number(option, size, 1, 4096));
            options.faults.splitGap = std::chrono::milliseconds(number(option, gap, 0, 60000));
        } else if (option == "--noise-on") {
            const std::string text = value();
            // ":GR#:256" splits into ":GR#" and "256" and is stored as the command "GR" with 256
            // bytes.
            const auto [command, bytes] = splitLast(option, text);
            options.faults.noiseOn.push_back(
                {checkedCommand(option, command),
                 static_cast<std::size_t>(number(option, bytes, 1, 65536))});
        } else if (option == "--hangup-on") {
            options.faults.hangupOn.push_back(checkedCommand(option, value()));
        } else {
            throw UsageError("unknown option '" + args[i] + "'");
        }
    }
    // Help and version need no line, so they return before the checks below. A bad option
    // elsewhere in the list has already thrown by then.
    if (options.help || options.version) {
        return options;
    }
    // Equal flags mean neither line was chosen or both were. This waits until after the loop
    // because the options may come in any order.
    if (pty == tcp) {
        throw UsageError("choose the line: --pty or --tcp PORT");
    }
    if (tcp && !options.linkPath.empty()) {
        throw UsageError("--link goes with --pty only");
    }
    options.line = tcp ? LineKind::Tcp : LineKind::Pty;
    return options;
}

std::vector<std::string> argumentsOf(int argc, char** argv) {
    // With argc 0, argv + 1 would lie beyond argv + argc and the range below would run backwards.
    if (argc < 2) {
        return {};
    }
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::string usageText() {
    // The raw string keeps the backslash in \xHH as written. Limits quoted in the text are typed
    // by hand, such as the 8 connections of LineServer::maxConnections, and have to be changed
    // along with the code.
    return R"(Usage: mountsim --pty [--link PATH] [OPTIONS]
       mountsim --tcp PORT [OPTIONS]

Plays a telescope-mount controller at the far end of a line, answering LX200-style
command texts (":GR#", "#:GR#").

Line:
  --pty             create a pseudo-terminal; its device path is the first line printed
  --link PATH       also make PATH a symbolic link to it (removed at exit; an existing
                    file that is not a symbolic link is left alone and stops the start)
  --tcp PORT        listen on 127.0.0.1:PORT (0 picks a free port); the first line
                    printed is tcp:127.0.0.1:<port>; up to 8 connections at once
                    share the one mount

Answers:
  --dialect NAME    answer every line in this dialect: native, the answers the tools
                    rely on, or classic, the classic LX200 answers of planetarium programs
                    where they differ (:Gg# west positive, :GG# universal minus local
                    time, :SC two-part). Without it each line (each TCP connection) is
                    native until it sends the alignment query 0x06, as planetarium
                    programs do, and classic from then on

Site:
  --site LONGITUDE,LATITUDE
                    the site at start, in degrees, east and north positive (2.35,48.86
                    for Paris, -74,40.7 for New York), for clients that never set one;
                    the standard site is 135,35

State:
  --state FILE      where ":/NEW#", ":&UNEW#" and ":&XNEW#" keep the settings (default
                    $XDG_STATE_HOME/mountsim/state, else ~/.local/state/mountsim/state)

Testing:
  --delay MS        send each reply MS milliseconds after its command
  --trace FILE      log every command, reply and ignored byte with a monotonic
                    timestamp (seconds since start); - for standard output; unprintable
                    bytes as \xHH
  --drop N          drop every N-th reply
  --split N:GAPMS   send each reply in chunks of N bytes, GAPMS milliseconds apart
  --noise-on CMD:BYTES
                    after answering CMD (e.g. :GR#), send BYTES random bytes (with 0x00
                    and bytes 0x80-0xFF among them); may be given several times
  --hangup-on CMD   hang up when CMD arrives: with --pty close the line and exit 0,
                    with --tcp close the connection and listen again; may be repeated
  --help            show this text
  --version         show the version

Signals: SIGINT, SIGTERM end the simulator; SIGUSR1 hangs up now (as --hangup-on);
SIGUSR2 sends a burst of 256 random bytes now.
)";
}

} // namespace mountsim
