/*
 * Loads the saved text whole and replaces it whole, and throws exceptions that name the path when
 * a step fails. A missing file loads as empty text, not as an error. Saving has a fixed order:
 * make the directory, write a temporary file, flush it to disk, rename it over the target. Until
 * the rename succeeds the old file stays untouched, and a failure once the temporary file exists
 * removes it again.
 */
#include "state_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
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
    // Without blocking: opening a FIFO for reading would wait for a writer forever, and a
    // device may wait for its line. Neither is a state file, and the check below says so.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            return {};
        }
        throw failure("cannot open the state file", path_);
    }
    std::string text;
    struct stat info {};
    // Type and size come from the open descriptor, so they describe the very file read below. A
    // file of exactly 1048576 bytes still passes.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxStateSize) {
        ::close(fd);
        throw std::runtime_error("the state file " + path_.string() +
                                 " is not a regular file of at most 1 MiB");
    }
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
    // A bare file name has an empty parent path and needs no directory. One that already exists is
    // no error.
    if (!directory.empty()) {
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        if (error) {
            throw std::runtime_error("cannot create the directory " + directory.string() + ": " +
                                     error.message());
        }
    }
    // mkstemp() replaces the six X's in place, hence the mutable string. The file lies beside the
    // target because rename() cannot cross file systems.
    std::string temporary = path_.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        throw failure("cannot create a temporary file beside", path_);
    }
    std::size_t written = 0;
    // write() may take only a part: if 4096 of 5000 bytes go first, the next call starts at offset
    // 4096 and asks for 904.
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
    // close() may overwrite errno, so the value from fsync() is kept and put back if fsync() was
    // what failed.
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
