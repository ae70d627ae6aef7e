#include "KeeperLink.h"

#include "Keeper.h"
#include "platform/core/StandardError.h"
#include "platform/portnames/DeviceState.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The keeper ends as soon as it reads the last word; the close step waits this long at most.
constexpr auto kEndLimit = std::chrono::milliseconds(500);
constexpr auto kEndPoll = std::chrono::milliseconds(1);
// Above the numbers the keeper's descriptors go to, so no move of the spawn overwrites another's
// source.
constexpr int kAboveKeeperFds = kKeeperLineFd + 1;

void Say(const std::string& what, int error) {
    SayOnStandardError("line keeper: " + what + ": " + std::strerror(error));
}

bool Ended(pid_t pid, std::chrono::milliseconds limit) {
    const Deadline until = Deadline::In(limit);
    for (;;) {
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (until.Passed())
            return false;
        std::this_thread::sleep_for(kEndPoll);
    }
}

// posix_spawn of this program in keeper mode: a session of its own, /dev/null as input and output,
// standard error shared, the socket's end and the line as 3 and 4, nothing else. The signals that
// end a program are blocked until the keeper has ignored them.
pid_t SpawnKeeper(int keeperEnd, int line, int& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, keeperEnd, kKeeperControlFd);
    posix_spawn_file_actions_adddup2(&actions, line, kKeeperLineFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, kAboveKeeperFds);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t blocked, defaults;
    sigemptyset(&blocked);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&blocked, signal);
    posix_spawnattr_setsigmask(&attributes, &blocked);
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    char name[16] = {}; // the tool's own name, which the keeper takes
    prctl(PR_GET_NAME, name);
    std::string tool = std::to_string(getpid());
    char* argv[] = {name, const_cast<char*>(kKeeperMode), tool.data(), nullptr};
    pid_t pid = -1;
    error = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

} // namespace

void TLineKeeper::Start(int line) {
    Finish();
    if (!CanKeepLines()) {
        close(line);
        return;
    }
    int ends[2];
    if (line < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        Say("not started", line < 0 ? EBADF : errno);
        if (line >= 0)
            close(line);
        return;
    }
    const int keeperEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, kAboveKeeperFds);
    const int lineAbove = fcntl(line, F_DUPFD_CLOEXEC, kAboveKeeperFds);
    close(ends[1]);
    close(line);
    int error = keeperEnd < 0 || lineAbove < 0 ? EMFILE : 0;
    if (error == 0)
        pid_ = SpawnKeeper(keeperEnd, lineAbove, error);
    for (int fd : {keeperEnd, lineAbove})
        if (fd >= 0)
            close(fd);
    if (pid_ < 0) {
        close(ends[0]);
        Say("not started", error);
        return;
    }
    control_ = ends[0];
    told_.clear();
    CountAsThisProgram(pid_);
}

void TLineKeeper::Tell(const std::vector<std::string>& stops) {
    if (control_ < 0 || stops == told_)
        return;
    const std::string word = StopsWord(stops);
    // Never waits: a keeper that reads nothing must not hold the window.
    const ssize_t sent = send(control_, word.data(), word.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent == static_cast<ssize_t>(word.size())) {
        told_ = stops;
        return;
    }
    // Gone, or stopped: it knows less than it must, so it is ended before it could write it.
    Say("ended, PID " + std::to_string(pid_) + "; the stops go out only if the window closes",
        sent < 0 ? errno : EAGAIN);
    close(control_);
    control_ = -1;
    kill(pid_, SIGKILL);
    Finish();
}

void TLineKeeper::Finish() {
    if (pid_ <= 0)
        return;
    if (control_ >= 0) {
        send(control_, kLastWord, std::strlen(kLastWord), MSG_NOSIGNAL | MSG_DONTWAIT);
        close(control_);
        control_ = -1;
    }
    // One that does not end at once (stopped, or not yet reading) is ended: after the last word it
    // has nothing to write.
    if (!Ended(pid_, kEndLimit)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    NoLongerThisProgram(pid_);
    pid_ = -1;
}
