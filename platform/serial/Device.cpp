// Finding and opening the line a "COMn" name stands for.
#include "platform/serial/internal/Objects.h"

#include "DeviceState.h"
#include "PortNumbers.h"
#include "platform/core/LineTrace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace commapi {
namespace {

// "COM3" -> 3; 0 when the name is not a COM name.
int ComNumber(const char* name) {
    if (std::strncmp(name, "COM", 3) != 0 || name[3] == '\0')
        return 0;
    int n = 0;
    for (const char* p = name + 3; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || n > 255)
            return 0;
        n = n * 10 + (*p - '0');
    }
    return n;
}

int OpenTty(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (!isatty(fd)) { // never write commands into a plain file someone named by mistake
        close(fd);
        errno = ENOTTY;
        return -1;
    }
    // TIOCEXCL keeps other users out but not root, and only from the moment it is set; the
    // flock closes both gaps between programs that take it (ours, and most terminal programs).
    // A program that took neither but has the line open, or announced it with a uucp lock file,
    // would take our replies: that is in use too, as on a COM port.
    int refused = 0;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0)
        refused = errno == EWOULDBLOCK ? EBUSY : errno;
    else if (!DeviceHolder(DeviceBehind(path)).empty())
        refused = EBUSY;
    if (refused != 0) {
        close(fd);
        errno = refused;
        return -1;
    }
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

thread_local std::string lastOpenFailure;

// Why a serial server could not be reached, in the words of ConnectTcp's errno.
std::string TcpFailureText(int error) {
    switch (error) {
    case ETIMEDOUT:
        return "no answer within " + std::to_string(kTcpConnectLimitMs / 1000) +
               " s (name lookup and connect)";
    case ENOENT:
        return "no such host";
    case EAGAIN:
        return "the name could not be looked up just now (try again)";
    case EINVAL:
        return "not tcp:HOST:PORT";
    default:
        return std::strerror(error);
    }
}

// Which device it was and why: on standard error, in the trace and, through OpenFailureDetail,
// in the error box.
void ReportOpenFailure(const char* name, const std::string& device, const std::string& reason) {
    const std::string shown = Printable(device);
    std::fprintf(stderr, "%s: %s: %s%s%s\n", program_invocation_short_name, name, shown.c_str(),
                 device.empty() ? "" : ": ", reason.c_str());
    TraceOpenFailed(name, device, reason);
    lastOpenFailure = std::string(name) + ": " + (device.empty() ? "" : shown + "\n") + reason;
}

} // namespace

std::shared_ptr<Port> OpenDevice(const char* name) {
    lastOpenFailure.clear();
    int number = name != nullptr ? ComNumber(name) : 0;
    if (number == 0) {
        Fail(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    const PortChoice choice = FindComPort(number);
    const std::string& target = choice.path;
    if (target.empty()) {
        ReportOpenFailure(name, "", choice.reason);
        Fail(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }

    auto port = std::make_shared<Port>();
    if (target.rfind("tcp:", 0) == 0) {
        port->socket = true;
        port->fd = ConnectTcp(target.substr(4));
    } else {
        port->fd = OpenTty(target);
    }
    if (port->fd < 0) {
        const int error = errno;
        ReportOpenFailure(name, target,
                          port->socket ? TcpFailureText(error) : OpenFailureText(target, error));
        errno = error;
        FailWithErrno();
        return nullptr;
    }
    if (TraceOn())
        TraceOpened(name, port->socket ? target : DeviceBehind(target));
    port->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (port->wakeFd < 0) {
        FailWithErrno();
        return nullptr;
    }
    port->settings.DCBlength = sizeof(DCB);
    port->settings.BaudRate = 9600;
    port->settings.ByteSize = 8;
    port->settings.Flags = DCB_fBinary;
    SetDcbDtrControl(port->settings, DTR_CONTROL_ENABLE);
    SetDcbRtsControl(port->settings, RTS_CONTROL_ENABLE);
    port->settings.XonChar = 0x11;
    port->settings.XoffChar = 0x13;
    return port;
}

} // namespace commapi

using namespace commapi;

std::string OpenFailureDetail() {
    return lastOpenFailure;
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, void*, DWORD disposition, DWORD,
                   HANDLE) {
    if (disposition != OPEN_EXISTING || shareMode != 0 ||
        (access & (GENERIC_READ | GENERIC_WRITE)) != (GENERIC_READ | GENERIC_WRITE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto port = OpenDevice(name);
    if (!port)
        return INVALID_HANDLE_VALUE;
    return Register(std::move(port));
}
