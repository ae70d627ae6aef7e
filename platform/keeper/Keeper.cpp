#include "Keeper.h"

#include "platform/core/StandardError.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

const char kLastWord[] = "end\n";
const char kKeeperMode[] = "--line-keeper";

namespace {

constexpr std::string_view kStops = "stops";
// A word is a few stops long; anything longer is not one of ours.
constexpr std::size_t kWordLimit = 1024;
constexpr useconds_t kSendPauseUs = 5000;
constexpr int kDropRounds = 64; // 32 KiB a look: a flood cannot hold the keeper past its bound

bool canKeepLines = false;

// Reads what waits on the line, at most a bound at a time, and throws it away: a TCP connection
// closed with unread input is reset, which could drop the stops still on their way.
void DropInput(int line) {
    int waiting = 0;
    char scratch[512];
    for (int round = 0; round < kDropRounds && ioctl(line, FIONREAD, &waiting) == 0 && waiting > 0;
         ++round) {
        const std::size_t want =
            std::min<std::size_t>(static_cast<std::size_t>(waiting), sizeof scratch);
        if (read(line, scratch, want) <= 0)
            return;
    }
}

// Writes all of `bytes` before `until`; false when the line took less.
bool WriteBefore(int line, std::string_view bytes, Deadline until) {
    while (!bytes.empty()) {
        const ssize_t n = write(line, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (until.Passed())
            return false;
        pollfd p{line, POLLOUT, 0};
        poll(&p, 1, until.PollMs(std::chrono::milliseconds(50)));
    }
    return true;
}

// Until the line has sent what it holds, or `until`. A terminal then left with bytes is emptied,
// so the last close does not wait for them (a serial driver waits up to 30 s): past the bound the
// line cannot carry them anyway.
void WaitSent(int line, Deadline until) {
    for (;;) {
        DropInput(line);
        int queued = 0;
        if (ioctl(line, TIOCOUTQ, &queued) != 0 || queued <= 0)
            return;
        if (until.Passed())
            break;
        usleep(kSendPauseUs);
    }
    if (isatty(line))
        tcflush(line, TCOFLUSH);
}

// Reads what the socket still holds without waiting: the tool has gone, and what it said before
// is all there.
void TakeWhatIsLeft(int control, TKeeperWords& words) {
    char buffer[512];
    for (;;) {
        const ssize_t got = recv(control, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0)
            return;
        words.Take(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
}

// A descriptor that becomes readable when the tool, this process's parent, has ended; -1 where the
// system has none (then the end of the socket alone tells).
int ToolEnd(pid_t tool) {
#ifdef SYS_pidfd_open
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, tool, 0));
    if (fd >= 0 && getppid() != tool) { // gone already, the number maybe taken by another
        close(fd);
        return -1;
    }
    return fd;
#else
    (void)tool;
    return -1;
#endif
}

bool Is(int fd, mode_t kind) {
    struct stat info {};
    return fstat(fd, &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

// Keeper mode is only what KeeperLink starts: anything else goes to the options, which refuse it.
bool StartedAsKeeper(int argc, char** argv) {
    return argc == 3 && std::strcmp(argv[1], kKeeperMode) == 0 && Is(kKeeperControlFd, S_IFSOCK) &&
           (Is(kKeeperLineFd, S_IFCHR) || Is(kKeeperLineFd, S_IFSOCK));
}

} // namespace

void TKeeperWords::Take(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (partial_.size() + piece.size() > kWordLimit)
            overlong_ = true;
        else if (!overlong_)
            partial_.append(piece);
        if (end == std::string_view::npos)
            return;
        if (!overlong_)
            Word(partial_);
        partial_.clear();
        overlong_ = false;
        bytes.remove_prefix(end + 1);
    }
}

void TKeeperWords::Word(std::string_view word) {
    if (finished_)
        return;
    if (word == std::string_view(kLastWord, std::strlen(kLastWord) - 1)) {
        finished_ = true;
        return;
    }
    if (!word.starts_with(kStops) || (word.size() > kStops.size() && word[kStops.size()] != ' '))
        return; // not a word of ours: what was told before stands
    stops_.clear();
    word.remove_prefix(kStops.size());
    while (!word.empty()) {
        const std::size_t start = word.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        word.remove_prefix(start);
        const std::size_t end = word.find(' ');
        stops_.emplace_back(word.substr(0, end));
        word.remove_prefix(end == std::string_view::npos ? word.size() : end);
    }
}

std::vector<std::string> TKeeperWords::AtEnd() const {
    return finished_ ? std::vector<std::string>{} : stops_;
}

std::string StopsWord(const std::vector<std::string>& stops) {
    std::string word(kStops);
    for (const std::string& stop : stops)
        word += " " + stop;
    return word + "\n";
}

TKept KeepLine(int control, int line, int toolEnd, std::chrono::milliseconds bound) {
    TKeeperWords words;
    char buffer[512];
    for (;;) {
        pollfd p[2] = {{control, POLLIN, 0}, {toolEnd, POLLIN, 0}};
        if (poll(p, toolEnd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[0].revents != 0) {
            const ssize_t got = read(control, buffer, sizeof buffer);
            if (got > 0) {
                words.Take(std::string_view(buffer, static_cast<std::size_t>(got)));
                continue;
            }
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            break; // the tool's end is closed: it closed it, or it has ended
        }
        if (p[1].revents != 0) { // the tool has ended, though its end of the socket lives on
            TakeWhatIsLeft(control, words);
            break;
        }
    }
    TKept kept{words.AtEnd(), false, words.Finished()};
    std::string bytes;
    for (const std::string& stop : kept.stops)
        bytes += stop;
    const Deadline until = Deadline::In(bound);
    kept.written = !bytes.empty() && WriteBefore(line, bytes, until);
    if (kept.written)
        WaitSent(line, until);
    return kept;
}

std::optional<int> RunAsLineKeeper(int argc, char** argv) {
    if (!StartedAsKeeper(argc, argv)) {
        canKeepLines = true;
        return std::nullopt;
    }
    // KeeperLink started it with these blocked, so none can end it before it ignores them.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        std::signal(signal, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Named as the tool (ps, and the "in use by" of another program, show that name).
    prctl(PR_SET_NAME, argv[0]);
    const pid_t tool = static_cast<pid_t>(std::strtol(argv[2], nullptr, 10));
    const int toolEnd = ToolEnd(tool);
    const TKept kept = KeepLine(kKeeperControlFd, kKeeperLineFd, toolEnd);
    if (toolEnd >= 0)
        close(toolEnd);
    // The tool's own close would have cleared its exclusive flag; left on a terminal, the flag
    // keeps every user but root out of the line until the device goes (a pseudo-terminal: until
    // its far end closes). After a clean close the line may be another program's already.
    if (!kept.closedByTheTool && isatty(kKeeperLineFd))
        ioctl(kKeeperLineFd, TIOCNXCL);
    if (!kept.stops.empty()) {
        std::string list;
        for (const std::string& stop : kept.stops)
            list += " " + stop;
        SayOnStandardError(std::string("ended without closing its line; the line keeper ") +
                           (kept.written ? "sent" : "could not send") + list);
    }
    return 0;
}

bool CanKeepLines() {
    return canKeepLines;
}
