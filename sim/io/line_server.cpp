#include "line_server.h"

#include "framer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace mountsim {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// While a pseudo-terminal master reports a hang-up (nobody has the slave open; cannot
// happen while we keep our slave descriptor, but the loop must not spin if it does), the
// line is looked at again only after this pause.
constexpr int restMilliseconds = 200;

// A peer that reads nothing must not make us hoard memory.
constexpr std::size_t maxQueuedBytes = 64 * 1024;

constexpr std::size_t noiseBurstBytes = 256;

int millisecondsUntil(SteadyTime due, SteadyTime now) {
    // Rounded up: waking before the due time would only poll again with a zero timeout.
    const auto wait = std::chrono::ceil<milliseconds>(due - now).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, 60 * 60 * 1000));
}

} // namespace

LineServer::LineServer(Controller& controller, ReplyPlan& plan, Trace& trace, SignalPipe& signals)
    : controller_(controller), plan_(plan), trace_(trace), signals_(signals) {}

LineServer::End LineServer::serve(int fd, LineKind kind) {
    Framer framer;
    queue_.clear();
    queuedBytes_ = 0;
    sentOfFront_ = 0;
    bool resting = false;
    for (;;) {
        const SteadyTime now = steady_clock::now();
        int timeout = -1;
        bool due = false;
        if (!queue_.empty()) {
            due = queue_.front().due <= now;
            timeout = due ? -1 : millisecondsUntil(queue_.front().due, now);
        }
        if (resting) {
            timeout = timeout < 0 ? restMilliseconds : std::min(timeout, restMilliseconds);
        }
        pollfd fds[2] = {{signals_.fd(), POLLIN, 0},
                         {resting ? -1 : fd, static_cast<short>(POLLIN | (due ? POLLOUT : 0)), 0}};
        if (::poll(fds, 2, timeout) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "poll");
        }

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
                    enqueue({steady_clock::now(), plan_.noise(noiseBurstBytes), "noise"});
                }
            }
        }
        if (resting) {
            resting = false;
            continue;
        }

        const short events = fds[1].revents;
        if (events & POLLNVAL) {
            throw std::logic_error("the line descriptor is not open");
        }
        if (events & POLLIN) {
            char bytes[4096];
            const ssize_t count = ::read(fd, bytes, sizeof bytes);
            if (count > 0) {
                for (const std::string& command :
                     framer.feed(std::string_view(bytes, static_cast<std::size_t>(count)))) {
                    if (!takeCommand(command)) {
                        return End::HangUp;
                    }
                }
            } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
                if (kind == LineKind::Tcp) {
                    return End::PeerGone;
                }
                resting = true;
            }
        } else if (events & (POLLHUP | POLLERR)) {
            if (kind == LineKind::Tcp) {
                return End::PeerGone;
            }
            resting = true;
        }
        if (!resting && !writeDue(fd, kind)) {
            if (kind == LineKind::Tcp) {
                return End::PeerGone;
            }
            resting = true;
        }
    }
}

bool LineServer::takeCommand(const std::string& command) {
    const SteadyTime arrival = steady_clock::now();
    trace_.command(command);
    if (plan_.hangsUpOn(command)) {
        trace_.event("hang-up on :" + command + "#");
        return false;
    }
    const std::string answer = controller_.handle(command);
    const SteadyTime lastDue = queue_.empty() ? arrival : queue_.back().due;
    ReplyPlan::Result result = plan_.plan(command, answer, arrival, lastDue);
    if (result.dropped) {
        trace_.reply(answer, "dropped");
    }
    for (Outgoing& item : result.items) {
        enqueue(std::move(item));
    }
    return true;
}

void LineServer::enqueue(Outgoing item) {
    if (queuedBytes_ + item.bytes.size() > maxQueuedBytes) {
        trace_.reply(item.bytes, "not sent, the peer is not reading: " + item.label);
        std::fprintf(stderr, "mountsim: %zu bytes not sent: the peer is not reading\n",
                     item.bytes.size());
        return;
    }
    if (!queue_.empty()) {
        item.due = std::max(item.due, queue_.back().due);
    }
    queuedBytes_ += item.bytes.size();
    queue_.push_back(std::move(item));
}

bool LineServer::writeDue(int fd, LineKind kind) {
    while (!queue_.empty() && queue_.front().due <= steady_clock::now()) {
        const Outgoing& item = queue_.front();
        const char* data = item.bytes.data() + sentOfFront_;
        const std::size_t left = item.bytes.size() - sentOfFront_;
        const ssize_t count =
            kind == LineKind::Tcp ? ::send(fd, data, left, MSG_NOSIGNAL) : ::write(fd, data, left);
        if (count < 0) {
            // Not writable now: poll() waits for POLLOUT.
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        sentOfFront_ += static_cast<std::size_t>(count);
        if (sentOfFront_ < item.bytes.size()) {
            return true;
        }
        trace_.reply(item.bytes, item.label);
        queuedBytes_ -= item.bytes.size();
        sentOfFront_ = 0;
        queue_.pop_front();
    }
    return true;
}

} // namespace mountsim
