// What the window has set moving and not stopped, and what stops it however the program ends.
//
// The record reads the bytes written to the line as the controller does: a command runs from ":"
// to the next "#" (so the lead-in "#" of a command ends one left half-written before it). What a
// command typed into the command line sets moving counts as a panel's does. The moves and their
// stops, of the LX200 set the controller speaks:
//
//   command             sets moving                                  stopped by
//   :Mn# :Ms# :Me# :Mw# that direction                               its own :Qn# :Qs# :Qe# :Qw#,
//                                                                    or :Q#
//   :MS# :MA# :hP#      a slew (to the target, to an altitude and    :Q#
//                       azimuth, to the park position)
//   :F+# :F-#           the focuser                                  :FQ#
//
// Not moves: a guide pulse (:Mg...), which ends by itself, and the sidereal drive (:/SS..., :T...),
// which is the mount at rest. A stop the record does not know (:*S#) leaves the motion recorded:
// one stop too many at the end is harmless, one too few is not.
#pragma once

#include "platform/keeper/KeeperLink.h"
#include "termlib/comm/Comm.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

class TMotionRecord {
public:
    // The line took these bytes.
    void Written(std::string_view bytes);
    // A write of these bytes failed: any part of them may have gone, so whatever they could have
    // set moving counts as moving, and no stop among them as done.
    void MayHaveWritten(std::string_view bytes);
    // The stops of what moves now, each a command of its own with its lead-in, in the order they
    // are written: the own stop of each direction, then "#:Q#" for a slew, then "#:FQ#".
    std::vector<std::string> Stops() const;
    // The stops of all that may move while these bytes are written, whole or cut off anywhere:
    // what the keeper must know before they go.
    std::vector<std::string> StopsWhileWriting(std::string_view bytes) const;

private:
    void Take(char c);
    unsigned Moving() const; // with a command begun counted as its end "#" would make it
    unsigned EverMoving(std::string_view bytes) const;
    unsigned moving_ = 0;
    bool inCommand_ = false; // a ":" came, its "#" not yet
    std::string code_;       // the command's first characters, enough to tell a move
};

// The window's record and its line keeper, bound to the window's port: the keeper is started as
// the port opens and given its last word as it closes. Window thread only.
class TMotionGuard {
public:
    explicit TMotionGuard(TComm& comm);
    ~TMotionGuard();
    TMotionGuard(const TMotionGuard&) = delete;
    TMotionGuard& operator=(const TMotionGuard&) = delete;

    // Writes the bytes to the port (WriteString, within `limit`) and keeps the record: the keeper
    // hears of a move before it goes and of a stop once it has gone. Raises what WriteString
    // raises.
    void WriteString(const std::string& bytes, std::chrono::milliseconds limit = kSendLimit);
    // The close step's end: writes the stop of each thing still moving, each as a command of its
    // own, and says on standard error what was stopped ("stopped at close: #:Qn#"). Nothing at
    // rest. A stop that fails is said there too; nothing is raised.
    void StopWhatMoves();

    const TMotionRecord& Record() const { return record_; }
    const TLineKeeper& Keeper() const { return keeper_; }

private:
    TComm& comm_;
    TMotionRecord record_;
    TLineKeeper keeper_;
};
