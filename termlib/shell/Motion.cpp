/*
 * Tracks, as a set of bits, what the bytes written to the port have set moving, and turns that set
 * into the commands that stop it. Bytes pass one at a time through a small parser, and each
 * finished code is looked up in a table. The guard wraps a write on both sides: the keeper first
 * gets the stops that may be needed, then, once the record is updated, those still needed. Closing
 * sends the remaining stops down the same path.
 */
#include "Motion.h"

#include "platform/core/StandardError.h"

#include <exception>

namespace {

enum Motion : unsigned {
    kNorth = 1,
    kSouth = 2,
    kEast = 4,
    kWest = 8,
    kSlew = 16,
    kFocuser = 32,
};
// Leaves out kFocuser, so "Q" clears a slew and the four directions but not the focuser.
constexpr unsigned kMount = kNorth | kSouth | kEast | kWest | kSlew;

// The table of Motion.h: a command's code (between ":" and "#"), what it sets moving, what it
// stops.
struct MotionRow {
    const char* code;
    unsigned starts;
    unsigned stops;
};
constexpr MotionRow kMotionRows[] = {
    {"Mn", kNorth, 0},   {"Ms", kSouth, 0}, {"Me", kEast, 0},    {"Mw", kWest, 0},
    {"MS", kSlew, 0},    {"MA", kSlew, 0},  {"hP", kSlew, 0},    {"F+", kFocuser, 0},
    {"F-", kFocuser, 0}, {"Qn", 0, kNorth}, {"Qs", 0, kSouth},   {"Qe", 0, kEast},
    {"Qw", 0, kWest},    {"Q", 0, kMount},  {"FQ", 0, kFocuser},
};

// What stops each motion, in the order the stops are written.
struct StopRow {
    unsigned motion;
    const char* stop;
};
constexpr StopRow kStopRows[] = {
    {kNorth, "#:Qn#"}, {kSouth, "#:Qs#"}, {kEast, "#:Qe#"},
    {kWest, "#:Qw#"},  {kSlew, "#:Q#"},   {kFocuser, "#:FQ#"},
};

// Codes are at most two characters: a third tells a longer command from a move.
constexpr std::size_t kCodeKept = 3;

const MotionRow* RowOf(const std::string& code) {
    for (const MotionRow& row : kMotionRows)
        if (code == row.code)
            return &row;
    return nullptr;
}

// Follows table order, not the order the moves began: 24 (kWest | kSlew) gives "#:Qw#", then
// "#:Q#".
std::vector<std::string> StopsOf(unsigned moving) {
    std::vector<std::string> stops;
    for (const StopRow& row : kStopRows)
        if ((moving & row.motion) != 0)
            stops.emplace_back(row.stop);
    return stops;
}

} // namespace

void TMotionRecord::Take(char c) {
    if (!inCommand_) {
        if (c == ':') {
            inCommand_ = true;
            code_.clear();
        }
        return; // the lead-in, or bytes outside any command
    }
    // A ":" in here is an ordinary character, so "SL12:34:56" stays one command, kept as "SL1".
    if (c != '#') {
        if (code_.size() < kCodeKept)
            code_.push_back(c);
        return;
    }
    inCommand_ = false;
    // A code without a row leaves moving_ as it was.
    if (const MotionRow* row = RowOf(code_))
        moving_ = (moving_ & ~row->stops) | row->starts;
}

void TMotionRecord::Written(std::string_view bytes) {
    for (char c : bytes)
        Take(c);
}

unsigned TMotionRecord::Moving() const {
    // Only starts count early; a begun stop clears nothing until its "#" arrives.
    const MotionRow* begun = inCommand_ ? RowOf(code_) : nullptr;
    return moving_ | (begun != nullptr ? begun->starts : 0);
}

unsigned TMotionRecord::EverMoving(std::string_view bytes) const {
    // Works on a copy, so the record stays unchanged. Collecting after each byte catches moves the
    // end state hides: "#:MSx#" ends with no slew, yet kSlew counts once "S" is in.
    TMotionRecord after = *this;
    unsigned ever = Moving();
    for (char c : bytes) {
        after.Take(c);
        ever |= after.Moving();
    }
    return ever;
}

void TMotionRecord::MayHaveWritten(std::string_view bytes) {
    // The union keeps earlier motions too, so a failed "#:Qn#" leaves kNorth set.
    moving_ = EverMoving(bytes);
    inCommand_ = false; // the lead-in of the next command ends whatever the line took of these
}

std::vector<std::string> TMotionRecord::Stops() const {
    return StopsOf(Moving());
}

std::vector<std::string> TMotionRecord::StopsWhileWriting(std::string_view bytes) const {
    return StopsOf(EverMoving(bytes));
}

TMotionGuard::TMotionGuard(TComm& comm) : comm_(comm) {
    comm_.OnOpened = [this] { keeper_.Start(comm_.DuplicateLine()); };
    comm_.OnClosing = [this] { keeper_.Finish(); };
}

// The callbacks capture this, so the port must not keep them; comm_ must still be alive here.
TMotionGuard::~TMotionGuard() {
    comm_.OnOpened = nullptr;
    comm_.OnClosing = nullptr;
}

void TMotionGuard::WriteString(const std::string& bytes, std::chrono::milliseconds limit) {
    keeper_.Tell(record_.StopsWhileWriting(bytes));
    try {
        comm_.WriteString(bytes, limit);
    } catch (...) {
        record_.MayHaveWritten(bytes);
        keeper_.Tell(record_.Stops());
        throw;
    }
    record_.Written(bytes);
    keeper_.Tell(record_.Stops());
}

void TMotionGuard::StopWhatMoves() {
    std::string stopped;
    // Stops() returns its own list, so WriteString can change the record during the loop. Each
    // stop has its own try, so one failure does not keep the rest from being written.
    for (const std::string& stop : record_.Stops()) {
        try {
            WriteString(stop);
            stopped += " " + stop;
        } catch (const std::exception& e) {
            SayOnStandardError("not stopped at close: " + stop + ": " + e.what());
        }
    }
    if (!stopped.empty())
        SayOnStandardError("stopped at close:" + stopped);
}
