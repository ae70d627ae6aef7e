#pragma once

#include "controller.h"
#include "options.h"
#include "reply_plan.h"
#include "signal_pipe.h"
#include "tcp_listener.h"
#include "trace.h"

#include <optional>

namespace mountsim {

// Serves the line: reads command texts, hands them to the controller and writes the replies
// as the reply plan schedules them. Blocks in poll() between events, never spins.
class LineServer {
public:
    enum class End {
        HangUp, // a hang-up was asked for (--hangup-on or SIGUSR1)
        Quit,   // SIGINT or SIGTERM
    };

    // Several TCP programs may use the mount at once, as a planetarium program and a tool
    // would; past this many, a new connection is closed at once.
    static constexpr std::size_t maxConnections = 8;

    // `dialect`: the one every line answers in (--dialect); none: each line's own (Session).
    LineServer(Controller& controller, ReplyPlan& plan, Trace& trace, SignalPipe& signals,
               std::optional<Dialect> dialect = std::nullopt);

    // Serves a pseudo-terminal master until a hang-up or a quit.
    End servePty(int fd);
    // Serves every connection the listener takes until a quit; a hang-up closes one
    // connection (SIGUSR1: all of them) and the simulator listens on.
    void serveTcp(TcpListener& listener);

private:
    Controller& controller_;
    ReplyPlan& plan_;
    Trace& trace_;
    SignalPipe& signals_;
    std::optional<Dialect> dialect_;
};

} // namespace mountsim
