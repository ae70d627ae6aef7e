// Configuration calls: queues, purge, time-outs, line settings, event mask, errors, modem lines.
#include "platform/serial/internal/LineSettings.h"
#include "platform/serial/internal/Objects.h"

#include <cerrno>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace commapi {

Port::Counts ReadCounts(const Port& port) {
    Port::Counts c;
    serial_icounter_struct ic{};
    if (port.socket || ioctl(port.fd, TIOCGICOUNT, &ic) != 0)
        return c; // pseudo-terminals and sockets keep no line-error counters
    c.known = true;
    c.frame = ic.frame;
    c.overrun = ic.overrun;
    c.parity = ic.parity;
    c.brk = ic.brk;
    c.bufOverrun = ic.buf_overrun;
    return c;
}

namespace {

// Each line-error counter and the ClearCommError flag it raises.
struct CounterFlag {
    int Port::Counts::*count;
    DWORD flag;
};
constexpr CounterFlag kCounterFlags[] = {
    {&Port::Counts::bufOverrun, CE_RXOVER}, {&Port::Counts::overrun, CE_OVERRUN},
    {&Port::Counts::parity, CE_RXPARITY},   {&Port::Counts::frame, CE_FRAME},
    {&Port::Counts::brk, CE_BREAK},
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

DWORD ChangedLineErrors(const Port::Counts& then, const Port::Counts& now) {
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

namespace {

bool SetModemLine(const Port& port, int bit, bool on) {
    if (port.socket)
        return false;
    return ioctl(port.fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

// Drops what a socket has received; sockets have no tcflush.
void DrainSocket(const Port& port) {
    char scratch[512];
    while (recv(port.fd, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
    }
}

// The line's own speed, also one termios has no constant for.
DWORD SpeedOf(const Port& port, const termios& t) {
    const DWORD speed = LineSpeed(port.fd);
    return speed != 0 ? speed : SpeedValue(cfgetospeed(&t));
}

bool SetRs485(const Port& port, bool toggle) {
    serial_rs485 rs{};
    if (ioctl(port.fd, TIOCGRS485, &rs) != 0)
        return !toggle; // driver without RS-485: fine unless toggle was asked for
    if (((rs.flags & SER_RS485_ENABLED) != 0) == toggle)
        return true;
    rs.flags =
        toggle ? (rs.flags | SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND) & ~SER_RS485_RTS_AFTER_SEND
               : rs.flags & ~SER_RS485_ENABLED;
    return ioctl(port.fd, TIOCSRS485, &rs) == 0;
}

} // namespace
} // namespace commapi

using namespace commapi;

BOOL SetupComm(HANDLE handle, DWORD inQueue, DWORD outQueue) {
    auto port = FindPort(handle);
    if (!port)
        return FALSE;
    std::lock_guard lock(port->mutex);
    port->inQueue = inQueue;
    port->outQueue = outQueue;
    return TRUE;
}

BOOL PurgeComm(HANDLE handle, DWORD flags) {
    auto port = FindPort(handle);
    if (!port)
        return FALSE;
    if ((flags & (PURGE_TXABORT | PURGE_RXABORT)) != 0)
        port->aborts.fetch_add(1);
    if ((flags & PURGE_RXCLEAR) != 0) {
        port->reads.fetch_add(1);
        if (port->socket)
            DrainSocket(*port);
        else
            tcflush(port->fd, TCIFLUSH);
    }
    if ((flags & PURGE_TXCLEAR) != 0 && !port->socket)
        tcflush(port->fd, TCOFLUSH);
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
    auto port = FindPort(handle);
    if (!port)
        return FALSE;
    if (timeouts == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(port->mutex);
    port->timeouts = *timeouts;
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
    auto port = FindPort(handle);
    if (!port)
        return FALSE;
    if (timeouts == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(port->mutex);
    *timeouts = port->timeouts;
    return TRUE;
}

BOOL GetCommState(HANDLE handle, DCB* dcb) {
    auto port = FindPort(handle);
    if (!port)
        return FALSE;
    if (dcb == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(port->mutex);
    DWORD length = dcb->DCBlength;
    DCB current = port->settings;
    termios t{};
    if (!port->socket) {
        if (tcgetattr(port->fd, &t) != 0)
            return FailWithErrno();
        ReadDcb(t, current);
        current.BaudRate = SpeedOf(*port, t);
    } else {
        current.BaudRate = 0; // a TCP line has no speed of its own: the server's applies
    }
    *dcb = current;
    dcb->DCBlength = length;
    return TRUE;
}

BOOL SetCommState(HANDLE handle, DCB* dcb) {
    auto port = FindPort(handle);
    if (!port)
        return FALSE;
    if (dcb == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(port->mutex);
    termios t{};
    if (!port->socket && tcgetattr(port->fd, &t) != 0)
        return FailWithErrno();
    // A TCP line has no framing of its own, but a record termios could not express is still
    // refused, so a setting behaves the same whichever way the line runs.
    if (!ApplyDcb(*dcb, t, port->socket ? 0 : SpeedOf(*port, t)))
        return Fail(ERROR_INVALID_PARAMETER);
    if (!port->socket) {
        bool toggle = DcbRtsControl(*dcb) == RTS_CONTROL_TOGGLE;
        if (!SetRs485(*port, toggle))
            return Fail(ERROR_INVALID_PARAMETER);
        if (tcsetattr(port->fd, TCSANOW, &t) != 0)
            return FailWithErrno();
        // Lines held on or off by the record; a device without modem lines just has none.
        if (DcbDtrControl(*dcb) != DTR_CONTROL_HANDSHAKE)
            SetModemLine(*port, TIOCM_DTR, DcbDtrControl(*dcb) == DTR_CONTROL_ENABLE);
        if (DcbRtsControl(*dcb) == RTS_CONTROL_ENABLE || DcbRtsControl(*dcb) == RTS_CONTROL_DISABLE)
            SetModemLine(*port, TIOCM_RTS, DcbRtsControl(*dcb) == RTS_CONTROL_ENABLE);
    }
    port->settings = *dcb;
    port->settings.DCBlength = sizeof(DCB);
    return TRUE;
}

BOOL GetCommMask(HANDLE handle, DWORD* mask) {
    auto port = FindPort(handle);
    if (!port)
        return FALSE;
    if (mask == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    *mask = port->mask.load();
    return TRUE;
}

BOOL SetCommMask(HANDLE handle, DWORD mask) {
    auto port = FindPort(handle);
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
    auto port = FindPort(handle);
    if (!port)
        return FALSE;
    DWORD flags = 0;
    DWORD inQueue = 0;
    {
        std::lock_guard lock(port->mutex);
        inQueue = port->inQueue;
        Port::Counts now = ReadCounts(*port);
        flags = ChangedLineErrors(port->clearedCounts, now);
        port->clearedCounts = now;
    }
    if (errors != nullptr)
        *errors = flags;
    if (status != nullptr) {
        int in = 0;
        int out = 0;
        *status = COMSTAT{};
        if (ioctl(port->fd, FIONREAD, &in) != 0 || ioctl(port->fd, TIOCOUTQ, &out) != 0)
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
    auto port = FindPort(handle);
    if (!port)
        return FALSE;
    if (port->socket)
        return Fail(ERROR_NOT_SUPPORTED);
    int rc;
    switch (function) {
    case SETDTR:
        rc = SetModemLine(*port, TIOCM_DTR, true) ? 0 : -1;
        break;
    case CLRDTR:
        rc = SetModemLine(*port, TIOCM_DTR, false) ? 0 : -1;
        break;
    case SETRTS:
        rc = SetModemLine(*port, TIOCM_RTS, true) ? 0 : -1;
        break;
    case CLRRTS:
        rc = SetModemLine(*port, TIOCM_RTS, false) ? 0 : -1;
        break;
    case SETBREAK:
        rc = ioctl(port->fd, TIOCSBRK);
        break;
    case CLRBREAK:
        rc = ioctl(port->fd, TIOCCBRK);
        break;
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return rc == 0 ? TRUE : FailWithErrno();
}

BOOL GetCommModemStatus(HANDLE handle, DWORD* status) {
    auto port = FindPort(handle);
    if (!port)
        return FALSE;
    if (status == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (port->socket)
        return Fail(ERROR_NOT_SUPPORTED);
    int bits = 0;
    if (ioctl(port->fd, TIOCMGET, &bits) != 0)
        return FailWithErrno();
    *status = ModemStatusOf(bits);
    return TRUE;
}
