// Finding and opening the line a "COMn" name stands for.
#include "platform/serial/internal/Objects.h"

#include "platform/core/LineTrace.h"
#include "platform/core/StandardError.h"
#include "platform/portnames/ComName.h"
#include "platform/portnames/LineForms.h"
#include "platform/portnames/PortNumbers.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/eventfd.h>

namespace commapi {
namespace {

// "COM3" -> 3; 0 for anything but a port's own name as ComName makes it.
int ComNumber(const char* name) {
    const int number = ComNumberOf(name);
    // Turning the number back into a name and comparing refuses other spellings: "COM03" gives 0
    // even if ComNumberOf reads a 3 in it.
    return number != 0 && ComName(number) == name ? number : 0;
}

// Kept per thread, so OpenFailureDetail has to be called on the thread whose open failed.
thread_local std::string lastOpenFailure;

// Which device it was and why: on standard error, in the trace and, through OpenFailureDetail,
// in the error box.
void ReportOpenFailure(const char* name, const std::string& device, const std::string& reason) {
    const std::string shown = Printable(device);
    // With a device the line reads "COM3: /dev/ttyUSB0: not present"; without one, "COM3: " and
    // the reason. The stored text breaks the line after the device instead.
    SayOnStandardError(std::string(name) + ": " + shown + (device.empty() ? "" : ": ") + reason);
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
    // Must outlive target, which refers to its path.
    const PortChoice choice = FindComPort(number);
    const std::string& target = choice.path;
    if (target.empty()) {
        ReportOpenFailure(name, "", choice.reason);
        Fail(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }

    auto port = std::make_shared<Port>();
    port->name = name;
    std::string why;
    const LineScheme& scheme = SchemeOf(FormOf(target));
    // The scheme's open gets the value without its prefix: "tcp:host:4000" becomes "host:4000",
    // while a terminal path, whose prefix is empty, passes whole.
    port->line = scheme.open(target.substr(std::strlen(scheme.prefix)), why);
    if (!port->line) {
        // Reporting writes to standard error and the trace, which may change errno, and
        // FailWithErrno still needs the value the open left.
        const int error = errno;
        ReportOpenFailure(name, target, why);
        errno = error;
        FailWithErrno();
        return nullptr;
    }
    if (TraceOn())
        TraceOpened(name, port->line->Device());
    // Non-blocking because WaitCommEvent drains it by reading until a read fails; a blocking
    // descriptor would hang there.
    port->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (port->wakeFd < 0) {
        FailWithErrno();
        return nullptr;
    }
    // Only recorded here, not applied to the line; GetCommState starts from this record and
    // SetCommState replaces it.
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

std::string LineLossDetail(HANDLE handle) {
    auto port = FindPort(handle);
    if (!port || !port->gone.load())
        return "";
    // The lock is taken only once the line is known to be gone.
    std::lock_guard lock(port->mutex);
    return port->name + ": " + Printable(port->line->Device()) + "\n" + port->lossCause;
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, void*, DWORD disposition, DWORD,
                   HANDLE) {
    // Both access rights are required together: GENERIC_READ alone is refused.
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
