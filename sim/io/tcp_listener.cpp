#include "tcp_listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace mountsim {

namespace {

std::runtime_error failure(const std::string& what) {
    return std::runtime_error("tcp: " + what + ": " + std::strerror(errno));
}

} // namespace

TcpListener::TcpListener(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        throw failure("socket");
    }
    try {
        const int on = 1;
        // A restarted simulator must get its port back at once, not after TIME_WAIT.
        if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
            throw failure("SO_REUSEADDR");
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw failure("bind 127.0.0.1:" + std::to_string(port));
        }
        // Room for every program that may connect at once: a full backlog makes the system
        // drop a connection attempt, and the program then waits a second to try again.
        if (::listen(fd_, 16) != 0) {
            throw failure("listen");
        }
        socklen_t length = sizeof address;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw failure("getsockname");
        }
        port_ = ntohs(address.sin_port);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

TcpListener::~TcpListener() {
    ::close(fd_);
}

int TcpListener::accept() {
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
            return -1;
        }
        throw failure("accept");
    }
    // Replies are a few bytes each; send them at once, and keep split chunks apart.
    const int on = 1;
    if (::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        const auto error = failure("TCP_NODELAY");
        ::close(connection);
        throw error;
    }
    return connection;
}

} // namespace mountsim
