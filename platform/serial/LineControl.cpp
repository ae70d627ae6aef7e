// Configuration calls: queues, purge, time-outs, line settings, event mask, errors, modem lines.
#include "platform/serial/internal/Objects.h"

#include "platform/serial/internal/Errors.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

namespace commapi {

namespace {

// Each line-error counter and the ClearCommError flag it raises.
struct CounterFlag {
    int LineCounts::*count;
    DWORD flag;
};
constexpr CounterFlag kCounterFlags[] = {
    {&LineCounts::bufOverrun, CE_RXOVER}, {&LineCounts::overrun, CE_OVERRUN},
    {&LineCounts::parity, CE_RXPARITY},   {&LineCounts::frame, CE_FRAME},
    {&LineCounts::brk, CE_BREAK},
};

// Each modem input line, its status bit and its event bit.
struct ModemLine {
    int line;
    DWORD status;
    DWORD event;
    bool startOnly; // the event is a ring: its end is not news
};
constexpr ModemLine kModemLines[] = {
    {TIOCM_CTS, MS_CTS_ON, EV_CTS, false},
    {TIOCM_DSR, MS_DSR_ON, EV_DSR, false},
    {TIOCM_RI, MS_RING_ON, EV_RING, true},
    {TIOCM_CD, MS_RLSD_ON, EV_RLSD, false},
};

} // namespace

DWORD ChangedLineErrors(const LineCounts& then, const LineCounts& now) {
    DWORD flags = 0;
    if (!then.known || !now.known)
        return flags;
    for (const CounterFlag& row : kCounterFlags)
        if (now.*row.count != then.*row.count)
            flags |= row.flag;
    return flags;
}

DWORD ModemStatusOf(int lines) {
    DWORD status = 0;
    for (const ModemLine& row : kModemLines)
        if ((lines & row.line) != 0)
            status |= row.status;
    return status;
}

DWORD ModemEventsOf(int before, int now) {
    DWORD events = 0;
    for (const ModemLine& row : kModemLines) {
        const bool changed = ((before ^ now) & row.line) != 0;
        const bool started = (now & row.line) != 0;
        if (changed && (started || !row.startOnly))
            events |= row.event;
    }
    return events;
}

} // namespace commapi

using namespace commapi;

BOOL SetupComm(HANDLE handle, DWORD inQueue, DWORD outQueue) {
    PortCall port(handle, PortCall::Locked);
    if (!port)
        return FALSE;
    port->inQueue = inQueue;
    port->outQueue = outQueue;
    return TRUE;
}

BOOL PurgeComm(HANDLE handle, DWORD flags) {
    PortCall port(handle, PortCall::Unlocked);
    if (!port)
        return FALSE;
    if ((flags & (PURGE_TXABORT | PURGE_RXABORT)) != 0)
        port->aborts.fetch_add(1);
    if ((flags & PURGE_RXCLEAR) != 0)
        port->reads.fetch_add(1);
    port->line->Purge((flags & PURGE_RXCLEAR) != 0, (flags & PURGE_TXCLEAR) != 0);
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
    PortCall port(handle, timeouts, PortCall::Locked);
    if (!port)
        return FALSE;
    port->timeouts = *timeouts;
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
    PortCall port(handle, timeouts, PortCall::Locked);
    if (!port)
        return FALSE;
    *timeouts = port->timeouts;
    return TRUE;
}

BOOL GetCommState(HANDLE handle, DCB* dcb) {
    PortCall port(handle, dcb, PortCall::Locked);
    if (!port)
        return FALSE;
    DCB current = port->settings;
    if (!port->line->ReadSettings(current))
        return FailWithErrno();
    current.DCBlength = dcb->DCBlength;
    *dcb = current;
    return TRUE;
}

// A record the line cannot take is refused whole (ERROR_INVALID_PARAMETER), the line unchanged.
BOOL SetCommState(HANDLE handle, DCB* dcb) {
    PortCall port(handle, dcb, PortCall::Locked);
    if (!port)
        return FALSE;
    if (!port->line->ApplySettings(*dcb))
        return FailWithErrno();
    port->settings = *dcb;
    port->settings.DCBlength = sizeof(DCB);
    return TRUE;
}

BOOL GetCommMask(HANDLE handle, DWORD* mask) {
    PortCall port(handle, mask, PortCall::Unlocked);
    if (!port)
        return FALSE;
    *mask = port->mask.load();
    return TRUE;
}

BOOL SetCommMask(HANDLE handle, DWORD mask) {
    PortCall port(handle, PortCall::Unlocked);
    if (!port)
        return FALSE;
    // The mask first, then the change count: a waiter reads them in the other order, so it either
    // sees the new mask at its start or the change during its wait.
    port->mask.store(mask);
    port->maskChanges.fetch_add(1);
    std::uint64_t one = 1;
    if (write(port->wakeFd, &one, sizeof one) < 0 && errno != EAGAIN)
        return FailWithErrno();
    return TRUE;
}

BOOL ClearCommError(HANDLE handle, DWORD* errors, COMSTAT* status) {
    PortCall port(handle, PortCall::Unlocked);
    if (!port)
        return FALSE;
    DWORD flags = 0;
    DWORD inQueue = 0;
    {
        std::lock_guard lock(port->mutex);
        inQueue = port->inQueue;
        const LineCounts now = port->line->Counts();
        flags = ChangedLineErrors(port->clearedCounts, now);
        port->clearedCounts = now;
    }
    if (errors != nullptr)
        *errors = flags;
    if (status != nullptr) {
        int in = 0;
        int out = 0;
        *status = COMSTAT{};
        if (!port->line->InputWaiting(in) || !port->line->OutputWaiting(out))
            return FailWithErrno();
        // A driver's input queue never holds more than its size, and callers rely on that (the
        // receive notification carries 16 bits). A socket or a tty buffer can hold far more; the
        // rest is counted once the first part has been read.
        status->cbInQue = static_cast<DWORD>(in);
        if (inQueue > 0 && status->cbInQue > inQueue)
            status->cbInQue = inQueue;
        status->cbOutQue = static_cast<DWORD>(out);
    }
    return TRUE;
}

BOOL EscapeCommFunction(HANDLE handle, DWORD function) {
    PortCall port(handle, PortCall::Unlocked);
    if (!port)
        return FALSE;
    Line& line = *port->line;
    bool done;
    switch (function) {
    case SETDTR:
    case CLRDTR:
        done = line.SetModemLine(TIOCM_DTR, function == SETDTR);
        break;
    case SETRTS:
    case CLRRTS:
        done = line.SetModemLine(TIOCM_RTS, function == SETRTS);
        break;
    case SETBREAK:
    case CLRBREAK:
        done = line.SetBreak(function == SETBREAK);
        break;
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return done ? TRUE : FailWithErrno();
}

BOOL GetCommModemStatus(HANDLE handle, DWORD* status) {
    PortCall port(handle, status, PortCall::Unlocked);
    if (!port)
        return FALSE;
    int bits = 0;
    if (!port->line->ModemLines(bits))
        return FailWithErrno();
    *status = ModemStatusOf(bits);
    return TRUE;
}
