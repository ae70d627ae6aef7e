/*
 * Sets up a pseudo-terminal pair in a fixed order: the master, grantpt and unlockpt, then the
 * slave by its name, then raw mode and a non-blocking master. The object owns both descriptors,
 * and hangUp() closes them, at the latest from the destructor.
 */
#include "pty_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace mountsim {

namespace {

// Reads errno, so use it right after the failing call, before anything can overwrite it.
std::runtime_error failure(const std::string& what) {
    return std::runtime_error("pseudo-terminal: " + what + ": " + std::strerror(errno));
}

} // namespace

PtyLine::PtyLine() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        throw failure("posix_openpt");
    }
    try {
        if (::grantpt(master_) != 0) {
            throw failure("grantpt");
        }
        if (::unlockpt(master_) != 0) {
            throw failure("unlockpt");
        }
        char name[PATH_MAX];
        if (::ptsname_r(master_, name, sizeof name) != 0) {
            throw failure("ptsname_r");
        }
        slavePath_ = name;
        keptSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (keptSlave_ < 0) {
            throw failure("open " + slavePath_);
        }
        termios mode{};
        if (::tcgetattr(keptSlave_, &mode) != 0) {
            throw failure("tcgetattr");
        }
        ::cfmakeraw(&mode);
        mode.c_cflag |= CLOCAL | CREAD;
        if (::tcsetattr(keptSlave_, TCSANOW, &mode) != 0) {
            throw failure("tcsetattr");
        }
        // Session::writeDue() relies on this: a full line must give EAGAIN instead of blocking the
        // whole loop.
        const int flags = ::fcntl(master_, F_GETFL);
        if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
            throw failure("fcntl O_NONBLOCK");
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the descriptors are closed
        // here.
        if (keptSlave_ >= 0) {
            ::close(keptSlave_);
        }
        ::close(master_);
        throw;
    }
}

PtyLine::~PtyLine() {
    hangUp();
}

void PtyLine::hangUp() {
    if (master_ >= 0) {
        ::close(master_);
        // The -1 keeps a second call, such as the destructor's, from closing a number reused
        // since.
        master_ = -1;
    }
    if (keptSlave_ >= 0) {
        ::close(keptSlave_);
        keptSlave_ = -1;
    }
}

} // namespace mountsim
