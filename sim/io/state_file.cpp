#include "state_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mountsim {

namespace {

// A saved state is a few kilobytes; anything far larger is not ours.
constexpr off_t maxStateSize = 1 << 20;

// Reads errno, so build the error before close() or unlink() can change it.
std::runtime_error failure(const std::string& what, const std::filesystem::path& path) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

} // namespace

StateFile::StateFile(std::filesystem::path path) : path_(std::move(path)) {}

std::string StateFile::load() {
    // Looked at before it is opened: opening a FIFO for reading would wait for a writer forever,
    // and opening a terminal raises its DTR. O_PATH follows a link without opening what it leads
    // to; the file is then opened through that descriptor, so a link swapped meanwhile changes
    // nothing.
    const int place = ::open(path_.c_str(), O_PATH | O_CLOEXEC);
    if (place < 0) {
        if (errno == ENOENT) {
            return {};
        }
        throw failure("cannot open the state file", path_);
    }
    struct stat info {};
    if (::fstat(place, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxStateSize) {
        ::close(place);
        throw std::runtime_error("the state file " + path_.string() +
                                 " is not a regular file of at most 1 MiB");
    }
    const int fd = ::open(("/proc/self/fd/" + std::to_string(place)).c_str(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    const int openError = errno;
    ::close(place);
    if (fd < 0) {
        errno = openError;
        throw failure("cannot open the state file", path_);
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            const auto error = failure("cannot read the state file", path_);
            ::close(fd);
            throw error;
        }
        if (count == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

void StateFile::save(const std::string& text) {
    const auto directory = path_.parent_path();
    if (!directory.empty()) {
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        if (error) {
            throw std::runtime_error("cannot create the directory " + directory.string() + ": " +
                                     error.message());
        }
    }
    std::string temporary;
    const int fd = lockedTemporary(temporary);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            const auto error = failure("cannot write", temporary);
            ::close(fd);
            ::unlink(temporary.c_str());
            throw error;
        }
        written += static_cast<std::size_t>(count);
    }
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        if (!synced) {
            errno = syncError;
        }
        const auto error = failure("cannot write", temporary);
        ::unlink(temporary.c_str());
        throw error;
    }
    if (::rename(temporary.c_str(), path_.c_str()) != 0) {
        const auto error = failure("cannot replace the state file", path_);
        ::unlink(temporary.c_str());
        throw error;
    }
}

int StateFile::lockedTemporary(std::string& temporary) const {
    // Locked while it is written, so that a start's clean-up (removeLeftovers) leaves it alone;
    // one that was removed before the lock was taken is made again.
    for (int attempt = 0;; ++attempt) {
        temporary = path_.string() + ".XXXXXX";
        const int fd = ::mkstemp(temporary.data());
        if (fd < 0) {
            throw failure("cannot create a temporary file beside", path_);
        }
        struct stat made {};
        struct stat named {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &made) == 0 &&
            ::stat(temporary.c_str(), &named) == 0 && made.st_ino == named.st_ino &&
            made.st_dev == named.st_dev) {
            return fd;
        }
        ::close(fd);
        if (attempt == 3) {
            errno = EAGAIN;
            throw failure("cannot keep a temporary file beside", path_);
        }
    }
}

std::size_t StateFile::removeLeftovers() const {
    // A save killed before its rename leaves "state.XXXXXX" behind (mkstemp's six letters and
    // digits). One that a running save holds locked is left alone.
    const std::string prefix = path_.filename().string() + ".";
    const auto directory =
        path_.parent_path().empty() ? std::filesystem::path(".") : path_.parent_path();
    std::error_code error;
    std::size_t removed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        const std::string suffix = name.substr(std::min(name.size(), prefix.size()));
        if (!name.starts_with(prefix) || suffix.size() != 6 ||
            suffix.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789") != std::string::npos) {
            continue;
        }
        const int fd =
            ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(entry.path().c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

std::filesystem::path defaultStatePath() {
    // The XDG rules ignore a relative XDG_STATE_HOME.
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    // An empty value starts with its terminator, not a slash, so it falls through to HOME like an
    // unset one.
    if (stateHome != nullptr && stateHome[0] == '/') {
        return std::filesystem::path(stateHome) / "mountsim" / "state";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".local" / "state" / "mountsim" / "state";
    }
    throw std::runtime_error(
        "no state directory: set XDG_STATE_HOME or HOME, or give --state FILE");
}

} // namespace mountsim
