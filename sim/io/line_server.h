#pragma once

#include "controller.h"
#include "options.h"
#include "reply_plan.h"
#include "signal_pipe.h"
#include "trace.h"

#include <deque>

namespace mountsim {

// Serves one open line: reads command texts, hands them to the controller and writes the
// replies as the reply plan schedules them. Blocks in poll() between events, never spins.
class LineServer {
public:
    enum class End {
        PeerGone, // the connection was closed from the far end (TCP only)
        HangUp,   // a hang-up was asked for (--hangup-on or SIGUSR1)
        Quit,     // SIGINT or SIGTERM
    };

    LineServer(Controller& controller, ReplyPlan& plan, Trace& trace, SignalPipe& signals);

    End serve(int fd, LineKind kind);

private:
    // Answers one command; false if it asks for a hang-up.
    bool takeCommand(const std::string& command);
    void enqueue(Outgoing item);
    // Writes what is due; false if the line failed.
    bool writeDue(int fd, LineKind kind);

    Controller& controller_;
    ReplyPlan& plan_;
    Trace& trace_;
    SignalPipe& signals_;
    std::deque<Outgoing> queue_;
    std::size_t queuedBytes_ = 0;
    std::size_t sentOfFront_ = 0;
};

} // namespace mountsim
