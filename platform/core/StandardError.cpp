#include "StandardError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A terminal or pipe that has not taken a line within this time is not being read. Once one line
// was lost so, the next ones are tried without waiting until one goes through again: a close
// that names a dozen commands must not wait a dozen times.
constexpr auto kWait = std::chrono::milliseconds(100);
std::atomic<bool> stalled{false};

// A socket's own descriptor blocks; send() can be told not to.
bool IsSocket(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

struct Sink {
    int fd = -1;
    bool socket = false;
    bool mayBlock = false; // a write may wait for room: ask poll() first
};

// Opened for each line, as lines are rare: a descriptor kept open would be one more the program
// holds for good.
class SinkFor {
public:
    SinkFor() {
        sink_.fd = OpenStandardErrorWithoutBlocking();
        owned_ = sink_.fd >= 0;
        if (!owned_)
            sink_.fd = STDERR_FILENO; // with the poll below, and a line a pipe takes whole
        sink_.socket = IsSocket(sink_.fd);
        struct stat st {};
        const bool file = fstat(sink_.fd, &st) == 0 && S_ISREG(st.st_mode);
        sink_.mayBlock = !file && !sink_.socket && (fcntl(sink_.fd, F_GETFL) & O_NONBLOCK) == 0;
    }
    ~SinkFor() {
        if (owned_)
            close(sink_.fd);
    }
    SinkFor(const SinkFor&) = delete;
    SinkFor& operator=(const SinkFor&) = delete;
    const Sink& operator*() const { return sink_; }

private:
    Sink sink_;
    bool owned_ = false;
};

ssize_t WriteSome(const Sink& sink, std::string_view bytes) {
    if (sink.socket)
        return send(sink.fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return write(sink.fd, bytes.data(), bytes.size());
}

// The beginning of `text` within `limit` bytes, not cutting a UTF-8 character in two.
std::string_view Cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

int OpenStandardErrorWithoutBlocking() {
    struct stat st {};
    if (fstat(STDERR_FILENO, &st) != 0)
        return -1;
    // A pipe, a FIFO or a terminal opened anew gets a file description of its own, so making it
    // non-blocking leaves the one the program shares with its parent (a shell's terminal) alone.
    if (!S_ISREG(st.st_mode) && !S_ISSOCK(st.st_mode)) {
        const int fd =
            open("/proc/self/fd/2", O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0)
            return fd;
    }
    return fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
}

void SayOnStandardError(std::string_view text) {
    std::string line = program_invocation_short_name;
    line += ": ";
    const std::string_view said = Cut(text, kStandardErrorLine - line.size() - 40);
    line += said;
    if (said.size() < text.size())
        line += " [cut: " + std::to_string(text.size() - said.size()) + " bytes more]";
    line += '\n';

    const SinkFor opened;
    const Sink& sink = *opened;
    const auto until = std::chrono::steady_clock::now() + kWait;
    std::string_view left = line;
    while (!left.empty()) {
        if (sink.mayBlock) {
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd p{sink.fd, POLLOUT, 0};
            const int ready =
                poll(&p, 1,
                     stalled.load() ? 0 : static_cast<int>(std::max<std::int64_t>(0, ms.count())));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0 || (p.revents & POLLOUT) == 0) {
                stalled.store(ready == 0);
                return;
            }
        }
        const ssize_t n = WriteSome(sink, left);
        if (n > 0) {
            left.remove_prefix(static_cast<std::size_t>(n));
            stalled.store(false);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // SIGPIPE is ignored by every tool, so a gone reader is an error here.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || stalled.load())
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            stalled.store(true);
            return;
        }
        pollfd p{sink.fd, POLLOUT, 0};
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        if (poll(&p, 1, static_cast<int>(ms)) < 0 && errno != EINTR)
            return;
    }
}
