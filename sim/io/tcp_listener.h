#pragma once

namespace mountsim {

// A listening socket on 127.0.0.1 only: the line is for tools on this machine.
class TcpListener {
public:
    // Port 0 lets the system pick a free one.
    explicit TcpListener(int port);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    int fd() const { return fd_; }
    int port() const { return port_; }

    // The next waiting connection, non-blocking, or -1 if none is waiting after all.
    int accept();

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace mountsim
