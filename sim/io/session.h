#pragma once

#include "controller.h"
#include "framer.h"
#include "reply_plan.h"
#include "trace.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace mountsim {

// One open line, a pseudo-terminal or one TCP connection: its framer, its dialect, its queue
// of replies and what it reports about a peer that stops reading. The descriptor belongs to
// the caller. Several sessions may share one controller, as several programs may share one
// mount.
//
// The dialect: `forced` if given (--dialect), else native until the peer sends the alignment
// query 0x06, as planetarium programs' drivers do when they connect (the tools never send it),
// and classic from then on; a command of the controller's own sets ("/", "&" or "*", which
// only the tools send) makes it native again (a pseudo-terminal is one line for every program
// that opens it in turn). The trace says which dialect the line has and why.
class Session {
public:
    // `who` names the line in the trace ("" alone, "[2] " among connections).
    Session(int fd, LineKind kind, std::string who, Controller& controller, ReplyPlan& plan,
            Trace& trace, std::optional<Dialect> forced = std::nullopt);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    enum class State {
        Open,
        Failed, // the line was closed from the far end or failed
        HangUp, // a command asked for a hang-up (--hangup-on)
    };

    int fd() const { return fd_; }
    Dialect dialect() const { return dialect_; }
    LineKind kind() const { return kind_; }
    const std::string& who() const { return who_; }

    // When the first queued reply is due; none while nothing waits.
    std::optional<SteadyTime> nextDue() const;

    // Reads what the line holds and answers the commands in it.
    State readable();
    // Answers the commands in these bytes as if the line had brought them (readable's second
    // half): what a test or a fuzz target feeds in without a line.
    State receive(std::string_view bytes);
    // Writes the replies that are due, as far as the line takes them.
    State writeDue();
    // Queues a burst of random bytes now (SIGUSR2).
    void sendNoise(std::size_t count);

private:
    void take(const Frame& frame);
    void chooseDialect(Dialect dialect, const std::string& why);
    void answer(std::string_view command, const std::string& bytes);
    void enqueue(Outgoing item);
    void endStall();

    int fd_;
    LineKind kind_;
    std::string who_;
    Controller& controller_;
    ReplyPlan& plan_;
    Trace& trace_;
    Framer framer_;
    std::optional<Dialect> forced_;
    Dialect dialect_;
    std::deque<Outgoing> queue_;
    std::size_t queuedBytes_ = 0;
    std::size_t sentOfFront_ = 0;
    bool hangUpAsked_ = false;
    // Replies not sent because the peer stopped reading, since the stall began.
    std::size_t stalledReplies_ = 0;
    std::size_t stalledBytes_ = 0;
};

} // namespace mountsim
