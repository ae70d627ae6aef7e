#pragma once

#include <vector>

namespace mountsim {

// Turns SIGINT, SIGTERM, SIGUSR1 and SIGUSR2 into bytes on a pipe, so the I/O loop learns of
// them in the same poll() that waits for the line. SIGPIPE is ignored: a vanished peer shows
// as a write error instead. One instance at a time.
class SignalPipe {
public:
    SignalPipe();
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    int fd() const { return readFd_; }

    // The signals that arrived since the last call, in order.
    std::vector<int> take();

private:
    int readFd_ = -1;
};

} // namespace mountsim
