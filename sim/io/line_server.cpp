/*
 * Two poll() loops drive the sessions: servePty runs one Session on one descriptor, serveTcp a
 * changing list of them beside a listener. Each pass rebuilds the poll entries from what the
 * sessions have queued, waits, handles signals first, and then lets serviceLine read commands and
 * write due replies. The state that serviceLine returns decides whether a line goes on, rests or
 * is closed. All sessions share one controller, reply plan and trace.
 */
#include "line_server.h"

#include "session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace mountsim {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// While a pseudo-terminal master reports a hang-up (nobody has the slave open; cannot
// happen while we keep our slave descriptor, but the loop must not spin if it does), the
// line is looked at again only after this pause.
constexpr int restMilliseconds = 200;

constexpr std::size_t noiseBurstBytes = 256;

int millisecondsUntil(SteadyTime due, SteadyTime now) {
    // Rounded up: waking before the due time would only poll again with a zero timeout.
    const auto wait = std::chrono::ceil<milliseconds>(due - now).count();
    // A wait of 1.2 ms becomes 2, an overdue one 0. The cap of 3,600,000 ms keeps the value within
    // int; a longer wait just wakes after an hour and is computed again.
    return static_cast<int>(std::clamp<long long>(wait, 0, 60 * 60 * 1000));
}

// The poll entry and timeout for a session's line: input always, output while a reply is due.
pollfd pollEntry(const Session& session, SteadyTime now, int& timeout) {
    short events = POLLIN;
    if (const auto due = session.nextDue()) {
        if (*due <= now) {
            // An overdue item asks for POLLOUT instead of a zero timeout: if the peer is not
            // reading, poll() then sleeps until there is room rather than returning at once over
            // and over.
            events |= POLLOUT;
        } else {
            const int wait = millisecondsUntil(*due, now);
            // The sessions of one pass share timeout, which ends up as the shortest wait: -1 means
            // no limit yet, so a first wait of 50 ms replaces it and a later one of 20 ms lowers
            // it to 20.
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
    }
    return {session.fd(), events, 0};
}

void pollOrThrow(std::vector<pollfd>& fds, int timeout) {
    while (::poll(fds.data(), fds.size(), timeout) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "poll");
        }
    }
}

// Reads and writes as the poll result says; the session's state afterwards.
Session::State serviceLine(Session& session, short revents) {
    if (revents & POLLNVAL) {
        throw std::logic_error("the line descriptor is not open");
    }
    // Input comes before the hang-up check, since POLLHUP can arrive together with POLLIN while
    // the peer's last bytes are still unread.
    if (revents & POLLIN) {
        const Session::State state = session.readable();
        if (state != Session::State::Open) {
            return state;
        }
    } else if (revents & (POLLHUP | POLLERR)) {
        return Session::State::Failed;
    }
    // Called even without POLLOUT: writeDue() checks the due times itself, and a reply that
    // readable() has just queued can leave without another poll.
    return session.writeDue();
}

} // namespace

LineServer::LineServer(Controller& controller, ReplyPlan& plan, Trace& trace, SignalPipe& signals,
                       std::optional<Dialect> dialect)
    : controller_(controller), plan_(plan), trace_(trace), signals_(signals), dialect_(dialect) {}

LineServer::End LineServer::servePty(int fd) {
    Session session(fd, LineKind::Pty, "", controller_, plan_, trace_, dialect_);
    bool resting = false;
    for (;;) {
        int timeout = -1;
        std::vector<pollfd> fds = {{signals_.fd(), POLLIN, 0},
                                   pollEntry(session, steady_clock::now(), timeout)};
        if (resting) {
            // poll() skips an entry with a negative descriptor, so a hung-up line cannot wake the
            // loop during the pause, while a signal still can.
            fds[1].fd = -1;
            timeout = timeout < 0 ? restMilliseconds : std::min(timeout, restMilliseconds);
        }
        pollOrThrow(fds, timeout);

        if (fds[0].revents & POLLIN) {
            for (const int number : signals_.take()) {
                if (number == SIGINT || number == SIGTERM) {
                    trace_.event("quit on signal " + std::to_string(number));
                    return End::Quit;
                }
                if (number == SIGUSR1) {
                    trace_.event("hang-up on SIGUSR1");
                    return End::HangUp;
                }
                if (number == SIGUSR2) {
                    session.sendNoise(noiseBurstBytes);
                }
            }
        }
        // The line was left out of this poll, so there is nothing to service; the next pass looks
        // at it again.
        if (resting) {
            resting = false;
            continue;
        }
        switch (serviceLine(session, fds[1].revents)) {
        case Session::State::HangUp:
            return End::HangUp;
        case Session::State::Failed:
            resting = true;
            break;
        case Session::State::Open:
            break;
        }
    }
}

void LineServer::serveTcp(TcpListener& listener) {
    std::vector<std::unique_ptr<Session>> sessions;
    int connectionCount = 0;
    auto close = [&](std::size_t index, const std::string& why) {
        // The descriptor and the name are fetched before erase() destroys the session. Session
        // does not close its descriptor, so that is done here, after its destructor has run.
        const int fd = sessions[index]->fd();
        trace_.event(sessions[index]->who() + why);
        sessions.erase(sessions.begin() + static_cast<std::ptrdiff_t>(index));
        ::close(fd);
    };
    for (;;) {
        int timeout = -1;
        const SteadyTime now = steady_clock::now();
        std::vector<pollfd> fds = {{signals_.fd(), POLLIN, 0}, {listener.fd(), POLLIN, 0}};
        for (const auto& session : sessions) {
            fds.push_back(pollEntry(*session, now, timeout));
        }
        pollOrThrow(fds, timeout);

        if (fds[0].revents & POLLIN) {
            for (const int number : signals_.take()) {
                if (number == SIGINT || number == SIGTERM) {
                    trace_.event("quit on signal " + std::to_string(number));
                    while (!sessions.empty()) {
                        close(sessions.size() - 1, "connection closed");
                    }
                    return;
                }
                if (sessions.empty()) {
                    trace_.event("signal " + std::to_string(number) + " ignored: no connection");
                } else if (number == SIGUSR1) {
                    trace_.event("hang-up on SIGUSR1");
                    while (!sessions.empty()) {
                        close(sessions.size() - 1, "connection closed");
                    }
                    // The descriptors below belong to closed sessions: poll again.
                    fds.resize(2);
                } else if (number == SIGUSR2) {
                    for (const auto& session : sessions) {
                        session->sendNoise(noiseBurstBytes);
                    }
                }
            }
        }

        // Lines first, then new connections: a program that closes and reconnects at once
        // finds its old connection gone, not counted against the limit.
        for (std::size_t entry = fds.size(); entry-- > 2;) {
            // Entries 0 and 1 are the signals and the listener, so entry 4 is session 2. Going
            // from the back, close() shifts only sessions that were served already, and the
            // remaining entries still match their sessions.
            const std::size_t index = entry - 2;
            switch (serviceLine(*sessions[index], fds[entry].revents)) {
            case Session::State::Open:
                break;
            case Session::State::Failed:
                close(index, "peer closed the connection");
                break;
            case Session::State::HangUp:
                close(index, "connection closed");
                break;
            }
        }

        if (!(fds[1].revents & POLLIN)) {
            continue;
        }
        const int connection = listener.accept();
        if (connection < 0) {
            continue;
        }
        // A connection over the limit is accepted and then closed; left waiting at the listener,
        // it would make every poll() return at once.
        if (sessions.size() >= maxConnections) {
            const std::string why =
                "connection refused: " + std::to_string(maxConnections) + " are open already";
            trace_.event(why);
            std::fprintf(stderr, "mountsim: %s\n", why.c_str());
            ::close(connection);
            continue;
        }
        // Counts up and never down, so a number in the trace is not used again after its
        // connection closes. Refused connections get none.
        ++connectionCount;
        const std::string who = "[" + std::to_string(connectionCount) + "] ";
        trace_.event(who + "connected");
        sessions.push_back(std::make_unique<Session>(connection, LineKind::Tcp, who, controller_,
                                                     plan_, trace_, dialect_));
    }
}

} // namespace mountsim
