// A line behind a serial server: a TCP connection to HOST:PORT, made within a bounded time.
#include "platform/serial/internal/Objects.h"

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

namespace commapi {
namespace {

using Clock = std::chrono::steady_clock;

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
addrinfo* Resolve(const std::string& host, const std::string& service, Clock::time_point deadline) {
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
        errno = EAGAIN;
        return nullptr;
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->finished.wait_until(lock, deadline, [&] { return lookup->done; })) {
        lookup->abandoned = true;
        errno = ETIMEDOUT;
        return nullptr;
    }
    if (lookup->result != 0) {
        errno = ENOENT;
        return nullptr;
    }
    return lookup->found;
}

// Connects one address without blocking past the deadline; the descriptor or -1 with errno set.
int ConnectBefore(const addrinfo& a, Clock::time_point deadline) {
    const int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0)
        return -1;
    int error = connect(fd, a.ai_addr, a.ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        error = ETIMEDOUT;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{fd, POLLOUT, 0};
            const int ready = poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready > 0) {
                socklen_t length = sizeof error;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            }
            break;
        }
    }
    if (error != 0) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

int ConnectTcp(const std::string& target) {
    // target is "HOST:PORT"; the last colon splits, and an IPv6 address is written "[::1]:7000".
    const auto colon = target.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == target.size()) {
        errno = EINVAL;
        return -1;
    }
    std::string host = target.substr(0, colon);
    const std::string service = target.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);

    // START waits for this on the window's thread, so the lookup and the connect share one bound.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTcpConnectLimitMs);
    addrinfo* found = Resolve(host, service, deadline);
    if (found == nullptr)
        return -1;
    int fd = -1;
    int lastErrno = ECONNREFUSED;
    for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ConnectBefore(*a, deadline);
        if (fd < 0)
            lastErrno = errno;
    }
    freeaddrinfo(found);
    if (fd < 0) {
        errno = lastErrno;
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // commands are a few bytes each
    return fd;
}

} // namespace commapi
