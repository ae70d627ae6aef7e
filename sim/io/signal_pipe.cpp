/*
 * A signal handler writes each signal's number as one byte into a non-blocking pipe, and take()
 * reads the bytes back in ordinary code. The handler can reach only globals, so the write end is a
 * file-level variable, while the object holds the read end. The pipe must exist before the
 * handlers are installed, and default handling returns before it closes.
 */
#include "signal_pipe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace mountsim {

namespace {

int writeFd = -1;
constexpr int handled[] = {SIGINT, SIGTERM, SIGUSR1, SIGUSR2};

void onSignal(int number) {
    // write() may change errno, and the handler can interrupt code between a failed call and its
    // errno check.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    // If the pipe is full, enough signals are already waiting to be seen.
    [[maybe_unused]] const ssize_t ignored = ::write(writeFd, &byte, 1);
    errno = saved;
}

void setHandler(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(number, &action, nullptr) != 0) {
        throw std::runtime_error("sigaction " + std::to_string(number) + ": " +
                                 std::strerror(errno));
    }
}

} // namespace

SignalPipe::SignalPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    }
    readFd_ = fds[0];
    writeFd = fds[1];
    for (const int number : handled) {
        setHandler(number, onSignal);
    }
    setHandler(SIGPIPE, SIG_IGN);
}

SignalPipe::~SignalPipe() {
    for (const int number : handled) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        ::sigaction(number, &action, nullptr);
    }
    ::close(readFd_);
    ::close(writeFd);
    writeFd = -1;
}

std::vector<int> SignalPipe::take() {
    std::vector<int> signals;
    char bytes[64];
    // Drains the pipe until the non-blocking read fails with EAGAIN; a blocking pipe would hang
    // here.
    for (;;) {
        const ssize_t count = ::read(readFd_, bytes, sizeof bytes);
        if (count <= 0) {
            break;
        }
        for (ssize_t i = 0; i < count; ++i) {
            signals.push_back(bytes[i]);
        }
    }
    return signals;
}

} // namespace mountsim
