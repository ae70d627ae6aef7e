// What both kinds of line share: a descriptor, and the kernel's counts of its queues.
#include "platform/serial/internal/Line.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace commapi {

Line::~Line() {
    close(fd_);
}

// FIONREAD and TIOCOUTQ answer for terminals and sockets alike.
bool Line::InputWaiting(int& count) const {
    return ioctl(fd_, FIONREAD, &count) == 0;
}

bool Line::OutputWaiting(int& count) const {
    return ioctl(fd_, TIOCOUTQ, &count) == 0;
}

} // namespace commapi
