#include "StandardError.h"

#include <cerrno>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// A terminal or pipe that has not taken a line within this time is not being read.
constexpr int kWaitMs = 100;

} // namespace

void SayOnStandardError(std::string_view text) {
    std::string line = program_invocation_short_name;
    line += ": ";
    line += text;
    line += '\n';
    std::string_view left = line;
    while (!left.empty()) {
        pollfd p{STDERR_FILENO, POLLOUT, 0};
        const int ready = poll(&p, 1, kWaitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (p.revents & (POLLERR | POLLNVAL)) != 0)
            return;
        // A pipe with room for a line takes it whole (a line is far below PIPE_BUF); SIGPIPE is
        // ignored by every tool, so a gone reader is an error here.
        const ssize_t n = write(STDERR_FILENO, left.data(), left.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        left.remove_prefix(static_cast<std::size_t>(n));
    }
}
