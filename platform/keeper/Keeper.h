// The line keeper: a small process of the tool's own that holds a duplicate of the tool's open line
// and, when the tool ends without closing it (killed, crashed, ended at once by a display server
// that went away), writes the stops of what the tool had set moving. The tool starts it as its own
// program in keeper mode (KeeperLink.h) with two descriptors: 3, its end of a socket pair the tool
// tells it through, and 4, the line (a terminal or a TCP socket).
//
// It depends on nothing the tool's death takes with it: a session and process group of its own,
// so the signals that end the tool's group do not reach it; no Qt, no threads, no trace; SIGINT,
// SIGTERM, SIGHUP and SIGPIPE are ignored. It never writes while the tool lives.
//
// What the tool tells it, one word a line:
//   "stops S1 S2 ..."   the commands to write should the tool end now, in that order (none: the
//                       mount is at rest); each word replaces the one before
//   "end"               the last word: the tool has closed the line itself, nothing to write
// When the socket ends (or the tool has ended) without the last word, it writes the stops at once,
// each a command of its own whose lead-in "#" ends whatever command the tool left half-written,
// waits for the line to send them and ends: within a second of the tool in every case.
#pragma once

#include "platform/core/Deadline.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the tool has told its keeper so far.
class TKeeperWords {
public:
    // Bytes as they came from the socket; a word may be cut anywhere between two reads.
    void Take(std::string_view bytes);
    // What to write now that the tool has gone: the last stops told, none after the last word.
    std::vector<std::string> AtEnd() const;
    // The last stops told, each a command of its own.
    const std::vector<std::string>& Stops() const { return stops_; }
    bool Finished() const { return finished_; }

private:
    void Word(std::string_view word);
    std::string partial_;
    bool overlong_ = false; // the word being read passed the bound: it is dropped
    std::vector<std::string> stops_;
    bool finished_ = false;
};

// The words as the tool writes them. A stop holds no blank and no line end.
std::string StopsWord(const std::vector<std::string>& stops);
extern const char kLastWord[];

// The keeper's work: reads `control` until it ends, or until `toolEnd` (a descriptor that becomes
// readable when the tool has ended, -1 for none) says the tool has gone; then writes what the words
// say to `line` and waits, until `bound` after that, for the line to send it.
struct TKept {
    std::vector<std::string> stops; // what the words said to write
    bool written;                   // and the line took all of it within the bound
    bool closedByTheTool;           // the last word came: the tool let go of the line itself
};
TKept KeepLine(int control, int line, int toolEnd,
               std::chrono::milliseconds bound = std::chrono::milliseconds(700));

// The first call in main() of a program that is its own line keeper: started in keeper mode, it
// runs the keeper and returns the exit status; otherwise it returns nothing, and from then on the
// program may start keepers (CanKeepLines).
std::optional<int> RunAsLineKeeper(int argc, char** argv);
bool CanKeepLines();

// How KeeperLink starts a keeper: the argument after the program's name, and the descriptors.
extern const char kKeeperMode[];
constexpr int kKeeperControlFd = 3;
constexpr int kKeeperLineFd = 4;
