// Finding and opening the line a "COMn" name stands for.
#include "Objects.h"

#include "LineTrace.h"
#include "PortDevices.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace commapi {
namespace {

constexpr int kConnectTimeoutMs = 5000;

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

int ConnectTcp(const std::string& target) {
    // target is "HOST:PORT"; the last colon splits, so "[::1]:7000" style is not needed for IPv4.
    auto colon = target.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == target.size()) {
        errno = EINVAL;
        return -1;
    }
    std::string host = target.substr(0, colon);
    std::string service = target.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);

    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) {
        errno = ENOENT;
        return -1;
    }
    int fd = -1;
    int lastErrno = ECONNREFUSED;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastErrno = errno;
            continue;
        }
        // Non-blocking connect with a bound, so an unreachable server does not freeze START.
        int error = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            error = ETIMEDOUT;
            if (poll(&p, 1, kConnectTimeoutMs) > 0) {
                socklen_t len = sizeof error;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            }
        }
        if (error != 0) {
            lastErrno = error;
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) {
        errno = lastErrno;
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // commands are a few bytes each
    return fd;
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
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        int saved = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        errno = saved;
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

// The box says only "オープンエラー ErrorCode = -1."; which device it was and why go to standard
// error and to the trace.
void ReportOpenFailure(const char* name, const std::string& device, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: %s%s%s\n", program_invocation_short_name, name, device.c_str(),
                 device.empty() ? "" : ": ", reason.c_str());
    TraceOpenFailed(name, device, reason);
}

} // namespace

std::shared_ptr<Port> OpenDevice(const char* name) {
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
                          port->socket ? std::strerror(error) : OpenFailureText(target, error));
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
