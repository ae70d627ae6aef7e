// ReadFile, WriteFile and GetOverlappedResult: what the line takes or gives at once is moved at
// the start; the rest is moved by GetOverlappedResult within the port's time-outs.
#include "platform/serial/internal/Objects.h"

#include "platform/serial/internal/Errors.h"

#include <cerrno>
#include <chrono>
#include <poll.h>

namespace commapi {
namespace {

// While a transfer is pending, PurgeComm's abort is noticed within this period.
constexpr std::chrono::milliseconds kAbortCheck{200};

// Moves bytes without blocking. False on failure, with the last error set; a failure that means
// the line is gone marks the port so.
bool Progress(Port& port, OVERLAPPED& ov) {
    char* buffer = static_cast<char*>(ov.pendingBuffer);
    while (ov.InternalHigh < ov.pendingCount) {
        std::size_t left = ov.pendingCount - ov.InternalHigh;
        char* at = buffer + ov.InternalHigh;
        ssize_t n;
        if (ov.pendingWrite)
            n = port.line->Write(at, left);
        else
            n = port.line->Read(at, left);
        if (n > 0) {
            ov.InternalHigh += static_cast<ULONG_PTR>(n);
            if (!ov.pendingWrite)
                port.reads.fetch_add(1);
            continue;
        }
        if (n == 0 && !ov.pendingWrite) { // end of file on a line: it is gone
            FailGone(port);
            return false;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (IsLineGoneErrno(errno))
            FailGone(port, errno);
        else
            FailWithErrno();
        return false;
    }
    return true;
}

bool Complete(const OVERLAPPED& ov) {
    return ov.InternalHigh >= ov.pendingCount;
}

BOOL Finish(OVERLAPPED& ov, DWORD status, DWORD* done) {
    ov.Internal = status;
    ov.pendingBuffer = nullptr;
    if (done != nullptr)
        *done = static_cast<DWORD>(ov.InternalHigh);
    return status == ERROR_SUCCESS ? TRUE : Fail(status);
}

BOOL Start(HANDLE handle, void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped,
           bool write) {
    if (done != nullptr)
        *done = 0;
    PortCall port(handle, PortCall::Unlocked);
    if (!port)
        return FALSE;
    if (buffer == nullptr && count > 0)
        return Fail(ERROR_INVALID_PARAMETER);
    OVERLAPPED local{};
    OVERLAPPED& ov = overlapped != nullptr ? *overlapped : local;

    COMMTIMEOUTS t;
    {
        std::lock_guard lock(port->mutex);
        t = port->timeouts;
    }
    DWORD multiplier = write ? t.WriteTotalTimeoutMultiplier : t.ReadTotalTimeoutMultiplier;
    DWORD constant = write ? t.WriteTotalTimeoutConstant : t.ReadTotalTimeoutConstant;
    const std::chrono::milliseconds total{static_cast<std::int64_t>(multiplier) * count + constant};
    // Interval MAXDWORD with no total time-out: a read returns at once with what is waiting.
    bool immediate = !write && t.ReadIntervalTimeout == MAXDWORD && total.count() == 0;

    ov.Internal = ERROR_IO_PENDING;
    ov.InternalHigh = 0;
    ov.pendingBuffer = buffer;
    ov.pendingCount = count;
    ov.pendingWrite = write;
    ov.pendingDeadline = total.count() > 0 ? Deadline::In(total) : Deadline::Never();
    ov.pendingAbortCount = port->aborts.load();

    // A connection whose far end has closed would still take the first bytes, and lose them.
    if (port->gone.load() || (write && port->line->FarEndClosed())) {
        FailGone(*port);
        return Finish(ov, ERROR_DEVICE_REMOVED, done);
    }
    if (!Progress(*port, ov))
        return Finish(ov, GetLastError(), done);
    if (write && ov.InternalHigh > 0)
        port->wroteSinceEmpty.store(true);
    if (Complete(ov) || immediate)
        return Finish(ov, ERROR_SUCCESS, done);
    if (overlapped == nullptr)
        return GetOverlappedResult(handle, &ov, done, TRUE);
    return Fail(ERROR_IO_PENDING);
}

} // namespace
} // namespace commapi

using namespace commapi;

BOOL ReadFile(HANDLE port, void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped) {
    return Start(port, buffer, count, done, overlapped, false);
}

BOOL WriteFile(HANDLE port, const void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped) {
    // The buffer is only read from; the record keeps one pointer for both directions.
    return Start(port, const_cast<void*>(buffer), count, done, overlapped, true);
}

BOOL GetOverlappedResult(HANDLE handle, OVERLAPPED* overlapped, DWORD* done, BOOL wait) {
    if (overlapped == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    OVERLAPPED& ov = *overlapped;
    if (ov.Internal != ERROR_IO_PENDING) {
        if (done != nullptr)
            *done = static_cast<DWORD>(ov.InternalHigh);
        return ov.Internal == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(ov.Internal));
    }
    auto port = FindPort(handle);
    if (!port)
        return Finish(ov, ERROR_INVALID_HANDLE, done);

    for (;;) {
        ULONG_PTR before = ov.InternalHigh;
        if (!Progress(*port, ov))
            return Finish(ov, GetLastError(), done);
        if (ov.pendingWrite && ov.InternalHigh > before)
            port->wroteSinceEmpty.store(true);
        if (Complete(ov))
            return Finish(ov, ERROR_SUCCESS, done);
        if (port->aborts.load() != ov.pendingAbortCount)
            return Finish(ov, ERROR_OPERATION_ABORTED, done);
        if (!wait)
            return Fail(ERROR_IO_INCOMPLETE);

        if (ov.pendingDeadline.Passed())
            return Finish(ov, ERROR_SUCCESS, done); // time-out: done with what was moved
        pollfd p{port->line->Descriptor(), static_cast<short>(ov.pendingWrite ? POLLOUT : POLLIN),
                 0};
        int ready = poll(&p, 1, ov.pendingDeadline.PollMs(kAbortCheck));
        if (ready < 0 && errno != EINTR)
            return Finish(ov, ErrorFromErrno(errno), done);
        if ((p.revents & (POLLERR | POLLNVAL)) ||
            ((p.revents & POLLHUP) && !(p.revents & (POLLIN | POLLOUT)))) {
            // Give Progress one more go so bytes still buffered are not lost, then stop.
            if (Progress(*port, ov) && Complete(ov))
                return Finish(ov, ERROR_SUCCESS, done);
            FailGone(*port);
            return Finish(ov, ERROR_DEVICE_REMOVED, done);
        }
    }
}
