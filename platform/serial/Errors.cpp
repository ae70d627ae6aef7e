#include "platform/serial/internal/Errors.h"

#include "platform/portnames/DeviceState.h"
#include "platform/serial/internal/Line.h"

#include <cerrno>
#include <cstring>

namespace commapi {
namespace {

struct ErrnoRow {
    int error;
    DWORD code;         // what GetLastError gives
    bool gone;          // after a transfer: the line has gone away
    const char* device; // why a terminal device could not be opened; nullptr: the system's text
    const char* server; // why a serial server could not be reached; nullptr: the system's text
    const char* lost;   // why a line that was open is gone; nullptr: the system's text
};

static_assert(kTcpConnectLimitMs == 3000, "the ETIMEDOUT row names the connect bound");

constexpr ErrnoRow kErrnoRows[] = {
    {0, ERROR_SUCCESS, false, nullptr, nullptr, nullptr},
    {ENOENT, ERROR_FILE_NOT_FOUND, false, "not present", "no such host", nullptr},
    {ENOTDIR, ERROR_FILE_NOT_FOUND, false, "not present", nullptr, nullptr},
    // The device behind it is gone.
    {ENXIO, ERROR_FILE_NOT_FOUND, true, "not present", nullptr, "the device is gone"},
    {ECONNREFUSED, ERROR_FILE_NOT_FOUND, false, nullptr, nullptr, nullptr},
    // A TCP line whose server vanished: keep-alive or the user time-out gave up, or the network
    // on the way is gone.
    {EHOSTUNREACH, ERROR_FILE_NOT_FOUND, true, nullptr, nullptr, "the server cannot be reached"},
    {ENETUNREACH, ERROR_FILE_NOT_FOUND, true, nullptr, nullptr,
     "the network to the server is down"},
    {ETIMEDOUT, ERROR_SEM_TIMEOUT, true, nullptr, "no answer within 3 s (name lookup and connect)",
     "the server stopped answering (keep-alive probes or data unanswered)"},
    {ECONNABORTED, ERROR_GEN_FAILURE, true, nullptr, nullptr, "the connection was aborted"},
    {ENOTCONN, ERROR_GEN_FAILURE, true, nullptr, nullptr, "the connection is gone"},
    // Refined with the group that would give access, when there is one.
    {EACCES, ERROR_ACCESS_DENIED, false, "no permission", nullptr, nullptr},
    {EPERM, ERROR_ACCESS_DENIED, false, "no permission", nullptr, nullptr},
    {EROFS, ERROR_ACCESS_DENIED, false, nullptr, nullptr, nullptr},
    // Refined with the program that holds the device, when it is seen.
    {EBUSY, ERROR_SHARING_VIOLATION, false, "in use by another program", nullptr, nullptr},
    // A lock another holds; for a name lookup, a resolver that cannot answer just now.
    {EAGAIN, ERROR_SHARING_VIOLATION, false, nullptr,
     "the name could not be looked up just now (try again)", nullptr},
    {EBADF, ERROR_INVALID_HANDLE, false, nullptr, nullptr, nullptr},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY, false, nullptr, nullptr, nullptr},
    {EINVAL, ERROR_INVALID_PARAMETER, false, nullptr, "not tcp:HOST:PORT", nullptr},
    {ENOTTY, ERROR_INVALID_PARAMETER, false, "not a serial line", nullptr, nullptr},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED, false, nullptr, nullptr, nullptr}, // no modem lines
    // A hung-up terminal, an adapter removed.
    {EIO, ERROR_DEVICE_REMOVED, true, nullptr, nullptr,
     "the line hung up (adapter unplugged, or the far end closed)"},
    // From some USB serial drivers.
    {ENODEV, ERROR_DEVICE_REMOVED, true, "not present", nullptr, "the device is gone"},
    {EPIPE, ERROR_DEVICE_REMOVED, true, nullptr, nullptr, "the far end closed the line"},
    {ECONNRESET, ERROR_DEVICE_REMOVED, true, nullptr, nullptr, "the server reset the connection"},
    {ESHUTDOWN, ERROR_DEVICE_REMOVED, true, nullptr, nullptr, "the connection was shut down"},
};

constexpr ErrnoRow kOtherErrno = {0, ERROR_GEN_FAILURE, false, nullptr, nullptr, nullptr};

const ErrnoRow& RowOf(int error) {
    for (const ErrnoRow& row : kErrnoRows)
        if (row.error == error)
            return row;
    return kOtherErrno;
}

} // namespace

DWORD ErrorFromErrno(int error) {
    return RowOf(error).code;
}

bool IsLineGoneErrno(int error) {
    return RowOf(error).gone;
}

std::string DeviceFailureText(const std::string& path, int error) {
    // Who holds it, or the group that would give access, where the machine shows it.
    if (error == EBUSY) {
        const std::string holder = DeviceHolder(DeviceBehind(path));
        if (!holder.empty())
            return "in use by " + holder;
    }
    if (error == EACCES || error == EPERM) {
        const DeviceStatus status = CheckDevice(path);
        if (status.state == DeviceState::NoPermission)
            return StatusText(status);
    }
    const char* text = RowOf(error).device;
    return text != nullptr ? text : std::strerror(error);
}

std::string LineLossText(int error) {
    const char* text = RowOf(error).lost;
    return text != nullptr ? text : std::strerror(error);
}

std::string ServerFailureText(int error) {
    const char* text = RowOf(error).server;
    return text != nullptr ? text : std::strerror(error);
}

} // namespace commapi
