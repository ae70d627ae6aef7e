// A line behind a serial server: a TCP connection to HOST:PORT, made within a bounded time, that
// notices within seconds when the server is no longer there. Raw bytes both ways; line settings
// are checked as on a terminal and otherwise ignored; there are no modem lines.
#include "platform/core/Deadline.h"
#include "platform/serial/internal/Errors.h"
#include "platform/serial/internal/Line.h"
#include "platform/serial/internal/LineSettings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace commapi {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kConnectLimit{kTcpConnectLimitMs};
// Each further address of the host gets its turn after this head start of the one before (an
// address that does not answer, an IPv6 one without a route, must not use up the whole bound).
constexpr auto kNextAddressAfter = std::chrono::milliseconds(250);
// A server that has vanished without a word (power cut, cable, radio) is noticed within some
// 8 s: when idle by keep-alive probes (2 s idle, then 3 probes 2 s apart), and when data is not
// acknowledged by the user time-out. Either ends the line as an unplug does.
constexpr int kKeepIdleS = 2;
constexpr int kKeepIntervalS = 2;
constexpr int kKeepCount = 3;
constexpr unsigned kUnacknowledgedMs = 8000;

// One name lookup that may outlive the caller's patience.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    int result = EAI_FAIL;
    addrinfo* found = nullptr;
};

// The addresses for host and port, or nullptr with errno set. getaddrinfo has no time-out of its
// own (a resolver that never answers holds it for ten seconds and more), so a name is looked up
// on a thread of its own; a caller that stops waiting leaves that thread to finish and free what
// it found. A numeric address needs no lookup and no thread.
addrinfo* Resolve(const std::string& host, const std::string& service, Deadline deadline) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) == 0)
        return found;
    hints.ai_flags = AI_NUMERICSERV;

    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host, service, hints] {
            addrinfo* result = nullptr;
            const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
            std::lock_guard lock(lookup->mutex);
            if (lookup->abandoned) {
                if (rc == 0)
                    freeaddrinfo(result);
                return;
            }
            lookup->result = rc;
            lookup->found = rc == 0 ? result : nullptr;
            lookup->done = true;
            lookup->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        errno = ENOMEM;
        return nullptr;
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->finished.wait_until(lock, deadline.When(), [&] { return lookup->done; })) {
        lookup->abandoned = true;
        errno = ETIMEDOUT;
        return nullptr;
    }
    if (lookup->result != 0) {
        // A resolver that could not answer just now is not a host that does not exist.
        errno = lookup->result == EAI_AGAIN ? EAGAIN : ENOENT;
        return nullptr;
    }
    return lookup->found;
}

// Connects to one of the addresses before the deadline, trying them in their order with a head
// start each, all attempts under way at once; the first to connect wins and the others are
// dropped. The descriptor, or -1 with errno set from the last failure (ETIMEDOUT when the time
// ran out first).
int ConnectFirst(const addrinfo* found, Deadline deadline) {
    // The families take turns, the resolver's first choice first: an unreachable IPv6 address
    // ahead of a list of them must not hold back IPv4.
    std::vector<const addrinfo*> first, other;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next)
        (a->ai_family == found->ai_family ? first : other).push_back(a);
    std::vector<const addrinfo*> order;
    for (std::size_t i = 0; i < std::max(first.size(), other.size()); ++i) {
        if (i < first.size())
            order.push_back(first[i]);
        if (i < other.size())
            order.push_back(other[i]);
    }

    std::vector<pollfd> attempts;
    int lastError = ETIMEDOUT;
    int connected = -1;
    std::size_t next = 0;
    auto nextStart = Clock::now();
    for (;;) {
        const auto now = Clock::now();
        if (next < order.size() && now >= nextStart) {
            const addrinfo& a = *order[next++];
            const int fd =
                socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
            bool pending = false;
            if (fd < 0) {
                lastError = errno;
            } else if (connect(fd, a.ai_addr, a.ai_addrlen) == 0) {
                connected = fd;
                break;
            } else if (errno == EINPROGRESS) {
                attempts.push_back({fd, POLLOUT, 0});
                pending = true;
            } else {
                lastError = errno;
                close(fd);
            }
            // One that failed at once hands its turn on at once.
            nextStart = pending ? now + kNextAddressAfter : now;
            continue;
        }
        if (attempts.empty() && next == order.size())
            break;
        if (deadline.Passed())
            break;
        const Deadline until =
            next < order.size() ? Deadline::At(nextStart).Within(deadline) : deadline;
        const int ready = poll(attempts.data(), attempts.size(), until.PollMs(kConnectLimit));
        if (ready < 0 && errno != EINTR)
            break;
        for (auto it = attempts.begin(); ready > 0 && it != attempts.end();) {
            if (it->revents == 0) {
                ++it;
                continue;
            }
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(it->fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0 && connected < 0) {
                connected = it->fd;
            } else {
                if (error != 0)
                    lastError = error;
                close(it->fd);
            }
            it = attempts.erase(it);
        }
        if (connected >= 0)
            break;
        if (attempts.empty())
            nextStart = Clock::now(); // all under way have failed: the next address at once
    }
    if (connected < 0 && (!attempts.empty() || next < order.size()))
        lastError = ETIMEDOUT; // the time ran out with addresses still untried or under way
    for (const pollfd& p : attempts)
        close(p.fd);
    if (connected < 0)
        errno = lastError;
    return connected;
}

// What makes a socket a line: no delay for a few bytes, urgent data read as plain data (else it
// leaves the byte count at zero while bytes wait, and the watcher is blind), and a vanished peer
// noticed in seconds instead of a quarter of an hour.
void MakeLine(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // commands are a few bytes each
    setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUnacknowledgedMs, sizeof kUnacknowledgedMs);
}

// Connects to "HOST:PORT"; the descriptor, or -1 with errno set.
int ConnectTcp(const std::string& target) {
    // target is "HOST:PORT"; the last colon splits, and an IPv6 address is written "[::1]:7000".
    const auto colon = target.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == target.size()) {
        errno = EINVAL;
        return -1;
    }
    std::string host = target.substr(0, colon);
    const std::string service = target.substr(colon + 1);
    // The resolver would take 69615 for port 4079.
    if (service.size() > 5 || service.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(service) < 1 || std::stoi(service) > 65535) {
        errno = EINVAL;
        return -1;
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);

    // START waits for this on the window's thread, so the lookup and the connect share one bound.
    const Deadline deadline = Deadline::In(kConnectLimit);
    addrinfo* found = Resolve(host, service, deadline);
    if (found == nullptr)
        return -1;
    const int fd = ConnectFirst(found, deadline);
    const int error = errno;
    freeaddrinfo(found);
    if (fd < 0) {
        errno = error;
        return -1;
    }
    MakeLine(fd);
    return fd;
}

class TcpLine : public Line {
public:
    TcpLine(int fd, std::string target) : Line(fd), target_(std::move(target)) {}

    std::string Device() const override { return "tcp:" + target_; }

    ssize_t Read(void* buffer, std::size_t count) override {
        return recv(Descriptor(), buffer, count, MSG_DONTWAIT);
    }
    ssize_t Write(const void* buffer, std::size_t count) override {
        return send(Descriptor(), buffer, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // A server that has closed its side still lets send() succeed once, and the bytes vanish
    // with the connection; its close (or a reset) is visible without reading.
    bool FarEndClosed() override {
        pollfd p{Descriptor(), POLLRDHUP, 0};
        return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
    // The socket's pending error tells a reset or the keep-alive's end from an orderly close.
    std::string LossCause(int error) override {
        if (error == 0) {
            socklen_t length = sizeof error;
            if (getsockopt(Descriptor(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = 0;
        }
        return error == 0 ? "the server closed the connection" : LineLossText(error);
    }

    // A socket has no tcflush: what was received is read and dropped; what was sent is the
    // network's.
    void Purge(bool input, bool) override {
        char scratch[512];
        while (input && recv(Descriptor(), scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
        }
    }

    // No speed of its own: the server's applies.
    bool ReadSettings(DCB& dcb) override {
        dcb.BaudRate = 0;
        return true;
    }
    // No framing of its own, but a record a terminal could not take is still refused, so a
    // setting behaves the same whichever way the line runs.
    bool ApplySettings(const DCB& dcb) override {
        termios t{};
        if (ApplyDcb(dcb, t, 0))
            return true;
        errno = EINVAL;
        return false;
    }

    bool ModemLines(int&) override { return NoModemLines(); }
    bool SetModemLine(int, bool) override { return NoModemLines(); }
    bool SetBreak(bool) override { return NoModemLines(); }
    LineCounts Counts() override { return {}; }

private:
    static bool NoModemLines() {
        errno = EOPNOTSUPP;
        return false;
    }

    std::string target_;
};

} // namespace

// Connects to target, "HOST:PORT", name lookup and connect together within kTcpConnectLimitMs
// (ETIMEDOUT when the time ran out); its words for a failure are the server's
// (ServerFailureText).
std::unique_ptr<Line> OpenTcpLine(const std::string& target, std::string& why) {
    const int fd = ConnectTcp(target);
    if (fd < 0) {
        const int error = errno;
        why = ServerFailureText(error);
        errno = error;
        return nullptr;
    }
    return std::make_unique<TcpLine>(fd, target);
}

} // namespace commapi
