// WaitCommEvent: one blocking wait on the line and on the port's wake descriptor.
#include "platform/serial/internal/Objects.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace commapi {
namespace {

// Modem lines, line errors and the end of sending have no descriptor to wait on; they are
// sampled at this period, and only while one of them is in the mask.
constexpr int kSamplePeriodMs = 20;
// Bytes nobody has read yet are not news; while they wait, the line is re-checked at this period
// for more instead of letting poll() report the same bytes again and again.
constexpr int kStaleInputPeriodMs = 50;
constexpr DWORD kSampledEvents =
    EV_TXEMPTY | EV_CTS | EV_DSR | EV_RLSD | EV_RING | EV_BREAK | EV_ERR;

// Events other than received characters that happened since the previous sample.
DWORD SampleEvents(Port& port, DWORD mask) {
    DWORD events = 0;
    if ((mask & EV_TXEMPTY) != 0 && port.wroteSinceEmpty.load()) {
        int out = 0;
        if (port.line->OutputWaiting(out) && out == 0 && port.wroteSinceEmpty.exchange(false))
            events |= EV_TXEMPTY;
    }
    std::lock_guard lock(port.mutex);
    if ((mask & (EV_CTS | EV_DSR | EV_RLSD | EV_RING)) != 0) {
        int bits = 0;
        const bool known = port.line->ModemLines(bits); // a line without modem lines has none
        if (known && port.waitModemKnown)
            events |= ModemEventsOf(static_cast<int>(port.waitModem), bits);
        port.waitModem = static_cast<DWORD>(bits);
        port.waitModemKnown = known;
    }
    if ((mask & (EV_BREAK | EV_ERR)) != 0) {
        const LineCounts now = port.line->Counts();
        const DWORD errors = ChangedLineErrors(port.waitCounts, now);
        if ((errors & CE_BREAK) != 0)
            events |= EV_BREAK;
        if ((errors & ~CE_BREAK) != 0)
            events |= EV_ERR;
        port.waitCounts = now;
    }
    return events & mask;
}

enum class Input { None, Fresh, Stale, Gone };

// revents is what the last poll() said of the line (0 before the first poll).
Input CheckInput(Port& port, short revents) {
    int waiting = 0;
    if (!port.line->InputWaiting(waiting)) {
        FailGone(port, errno); // a hung-up terminal refuses every ioctl
        return Input::Gone;
    }
    if (waiting == 0) {
        // Readable with nothing to read: the far end may have closed.
        if ((revents & POLLHUP) ||
            ((revents & (POLLIN | POLLRDHUP)) && port.line->FarEndClosed())) {
            FailGone(port);
            return Input::Gone;
        }
        return Input::None;
    }
    std::lock_guard lock(port.mutex);
    std::uint64_t reads = port.reads.load();
    if (static_cast<DWORD>(waiting) == port.reportedInQueue && reads == port.reportedReads)
        return Input::Stale;
    port.reportedInQueue = static_cast<DWORD>(waiting);
    port.reportedReads = reads;
    return Input::Fresh;
}

void DrainWake(const Port& port) {
    std::uint64_t count;
    while (read(port.wakeFd, &count, sizeof count) > 0) {
    }
}

} // namespace
} // namespace commapi

using namespace commapi;

BOOL WaitCommEvent(HANDLE handle, DWORD* events, OVERLAPPED* overlapped) {
    if (events != nullptr)
        *events = 0;
    PortCall port(handle, events, PortCall::Unlocked);
    if (!port)
        return FALSE;
    if (overlapped != nullptr)
        return Fail(ERROR_INVALID_PARAMETER);

    const std::uint64_t changes = port->maskChanges.load();
    const DWORD mask = port->mask.load();
    if (mask == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    if (port->gone.load())
        return FailGone(*port);

    short revents = 0;
    for (;;) {
        if (port->maskChanges.load() != changes)
            return TRUE; // the mask was changed: an empty wake, as on Windows

        DWORD found = SampleEvents(*port, mask);
        Input input = CheckInput(*port, revents);
        if (input == Input::Gone)
            return Fail(ERROR_DEVICE_REMOVED);
        if (input == Input::Fresh && (mask & EV_RXCHAR) != 0)
            found |= EV_RXCHAR;
        if (found != 0) {
            *events = found;
            return TRUE;
        }

        int timeout = -1;
        if ((mask & kSampledEvents) != 0)
            timeout = kSamplePeriodMs;
        if (input == Input::Stale && timeout < 0)
            timeout = kStaleInputPeriodMs;
        // POLLHUP and POLLERR come whatever is asked for, so a dead line always ends the wait; a
        // connection whose far end has closed its side says so by POLLRDHUP, a terminal never.
        short lineEvents = (input == Input::Stale || (mask & EV_RXCHAR) == 0) ? 0 : POLLIN;
        lineEvents |= POLLRDHUP;
        pollfd fds[2] = {{port->wakeFd, POLLIN, 0}, {port->line->Descriptor(), lineEvents, 0}};
        // A wait that cannot go on leaves nobody listening to the line: as good as gone.
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            return FailGone(*port, errno);
        if (fds[0].revents != 0)
            DrainWake(*port);
        revents = fds[1].revents;
        if (revents & (POLLERR | POLLNVAL))
            return FailGone(*port);
        if ((revents & (POLLHUP | POLLRDHUP)) && input == Input::Stale)
            return FailGone(*port);
    }
}
