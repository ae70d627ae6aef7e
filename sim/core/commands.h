#pragma once

#include "clock.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mountsim {

class Controller;

// Which answers the simulator gives where the classic LX200 protocol differs from this
// controller: ":Gg#" (west positive), ":GG#" (universal minus local time) and ":SC" (the
// update notice). Native is what the tools rely on. Each line has its own (see Session).
enum class Dialect { Native, Classic };

std::string_view dialectName(Dialect dialect);

// What a command answers: the bytes (empty for a command that answers nothing), or no value
// for a command the controller does not know.
using Answer = std::optional<std::string>;

// The answers most commands give: a query's value closed by "#", a set's "1" or "0", nothing.
inline std::string closed(std::string text) {
    return text.append("#");
}
inline const std::string setDone = "1";
inline const std::string setRefused = "0";
inline std::string answerOf(bool done) {
    return done ? setDone : setRefused;
}
inline const std::string silent;
// A set's answer, the parsed value stored in `target` if the value was valid.
template <typename T> std::string stored(T& target, const std::optional<T>& parsed) {
    if (parsed) {
        target = *parsed;
    }
    return answerOf(parsed.has_value());
}

// What a ":" inside a command's value is to the framer.
enum class Colon {
    startsCommand, // a new command starts (resynchronising after a lost "#")
    beforeDigit,   // part of the value when a digit follows ("12:30:00"), else a new command
    afterEquals,   // part of the value once an "=" has come ("&U01=12:30:40 +08:09:15")
};

// What may follow a command's code.
struct Form {
    bool value = false;       // false: nothing, the command is its code alone
    bool dropsBlanks = false; // blanks between the code and the value are dropped
    Colon colon = Colon::startsCommand;
    bool letterFirst = false; // the value begins with a letter
};

// The code alone: a query or an action (":GR#", ":Q#").
constexpr Form nothing{};
// A value as sent, holding no ":" (":/SB1#", ":&LM31#", a site name ":SMHome#").
constexpr Form plainValue{.value = true};
// A value as sent in which ":" before a digit belongs: a time, an angle, a date (":&Sg135:30#",
// ":SC MM/DD/YY#", whose blank the answer depends on).
constexpr Form timeValue{.value = true, .colon = Colon::beforeDigit};
// A set of the classic protocol: blanks may come before the value, as some drivers send
// (":St +40*45#"), and ":" before a digit belongs (":SL12:00:00#", ":Sr 05:30:00#").
constexpr Form classicValue{.value = true, .dropsBlanks = true, .colon = Colon::beforeDigit};
// A user object, "n=data": any ":" after the "=" belongs.
constexpr Form objectData{.value = true, .colon = Colon::afterEquals};
// Another controller's set ("S", "&S" or "B" and a letter): never answered, but framed whole so
// the trace shows it as sent (":Br00:00:00#").
constexpr Form otherSet{.value = true, .colon = Colon::beforeDigit, .letterFirst = true};

// What a handler is given: the value after the code (blanks dropped as the form says) and the
// time the command arrived.
struct Call {
    std::string_view value;
    Clock::TimePoint now;
};

// One command: a row of the command table (command_table.cpp).
struct Command {
    std::string_view code;
    Form form;
    // The answer as sim/README.md's tables write it, alternatives parted by "|" ("1|0"); "none"
    // for a command that answers nothing.
    std::string_view answer;
    // Empty for a command that is framed but not answered (otherSet).
    std::function<Answer(Controller&, Call)> handler;
    // The dialect the row answers in; none: every dialect.
    std::optional<Dialect> dialect = std::nullopt;
};

// The command table: the rows of command_table.cpp, and a query and a set for each setting
// (settings.cpp).
std::span<const Command> commands();

// The row that answers `text` (a command text, without ":" and "#") on a line of `dialect`.
// A row fits when the text starts with its code and its form takes what follows. Of the rows
// that fit, the one with the longest code answers ("GVP" before "GV", "&URESET" before "&U");
// at the same code, one that takes nothing wins the code alone (the query ":&XRA#" before the
// set ":&XRA12345678#"), and one of the line's own dialect wins over one of every dialect. The
// order of the rows never matters. Without a dialect, only rows of every dialect are looked at.
// Nothing: an unknown command.
const Command* findCommand(std::span<const Command> rows, std::string_view text,
                           std::optional<Dialect> dialect);

// The value of `text` for its row: what follows the code, blanks dropped as the form says.
std::string_view valueOf(const Command& row, std::string_view text);

// What a ":" arriving after `textSoFar` (the start of a command) is, by the form of the row
// the text is heading for.
Colon colonAfter(std::string_view textSoFar);

} // namespace mountsim
