/*
 * Plays the far end of a serial line by holding the master of a pseudo-terminal while other code
 * opens the slave by its path. The constructor makes the pair and UseAs publishes the slave's path
 * in the environment, so that call has to come before the near end looks its port up. Bytes then
 * pass through the non-blocking master, with poll doing the waiting. HangUp gives the master up,
 * so sending and receiving belong before it. The free functions at the end search /proc/self/fd
 * for descriptors of this process.
 */
#include "PtyPair.h"

#include "platform/portnames/ComName.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

PtyPair::PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        throw std::runtime_error("no pseudo-terminal name");
    path_ = name;
    // Non-blocking, so a full line gives EAGAIN, which Send waits out, and a read with nothing to
    // fetch cannot hold Receive beyond its limit.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
    if (master_ >= 0)
        close(master_);
}

void PtyPair::UseAs(int comNumber) const {
    setenv(ComName(comNumber).c_str(), path_.c_str(), 1);
}

void PtyPair::Send(std::string_view bytes) const {
    while (!bytes.empty()) {
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            // A write may take only part of the bytes; the rest goes in the next round.
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            throw std::runtime_error("far end write failed");
        }
    }
}

std::string PtyPair::Receive(std::size_t count, std::chrono::milliseconds limit) const {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (got.size() < count) {
        // Worked out anew each round, so all pieces share one limit: with 100 ms, a piece after 30
        // ms leaves 70 for the rest. The cast drops fractions, so less than 1 ms left ends the
        // wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        // Takes whatever is there, so the result can be longer than `count`. With the slave closed
        // poll returns at once, and the short sleep on EIO keeps this loop from spinning until the
        // slave is opened again.
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EIO) // no slave open at the moment
            usleep(1000);
    }
    return got;
}

std::string PtyPair::ReceiveAll(std::chrono::milliseconds quiet) const {
    std::string got;
    for (;;) {
        // Returns with the first piece, so the silence is timed afresh after each one: with 50 ms,
        // pieces at 0, 40 and 80 ms are all gathered and the call ends near 130.
        std::string more = Receive(1, quiet);
        if (more.empty())
            return got;
        got += more;
    }
}

std::string PtyPair::ReceiveUntilHungUp(std::chrono::milliseconds limit, bool& hungUp) const {
    std::string got;
    hungUp = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!hungUp) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{master_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        // Data still in the line is taken first; the hang-up flag counts only once a read brings
        // nothing.
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, static_cast<std::size_t>(n));
        else if ((p.revents & POLLHUP) != 0) // read to the end: no slave is open anywhere
            hungUp = true;
    }
    return got;
}

void PtyPair::HangUp() {
    if (master_ >= 0)
        close(master_);
    // Keeps the destructor from closing the same number again, which by then may belong to another
    // file.
    master_ = -1;
}

termios PtyPair::NearEndSettings() const {
    const int fd = DescriptorOn(path_, master_);
    termios t{};
    if (fd < 0 || tcgetattr(fd, &t) != 0)
        throw std::runtime_error("the near end is not open");
    return t;
}

int DescriptorOn(const std::string& path, int except) {
    struct stat target {};
    if (stat(path.c_str(), &target) != 0)
        return -1;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    int found = -1;
    while (dirent* entry = readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        struct stat st {};
        // Compares device numbers, not names, so a descriptor opened through another path to the
        // device matches too. "." and ".." become 0 in atoi and drop out with the standard
        // streams.
        if (fd > 2 && fd != except && fd != dirfd(dir) && fstat(fd, &st) == 0 &&
            S_ISCHR(st.st_mode) && st.st_rdev == target.st_rdev) {
            found = fd;
            break;
        }
    }
    closedir(dir);
    return found;
}

int OpenDescriptorCount() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    // Counts ".", ".." and the directory's own descriptor as well, the same at each call, so
    // compare two counts rather than reading one alone.
    while (dir != nullptr && readdir(dir) != nullptr)
        ++count;
    if (dir != nullptr)
        closedir(dir);
    return count;
}
