// What a HANDLE stands for inside the platform layer: a table of kernel-like objects, so a stale
// or foreign handle gives ERROR_INVALID_HANDLE instead of touching freed memory.
#pragma once

#include "platform/serial/CommApi.h"
#include "platform/serial/internal/Line.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace commapi {

struct Object {
    virtual ~Object() = default;
};

// A completion record's event. Nothing here waits on one (GetOverlappedResult polls the line), so
// it holds no state: it is a handle that CloseHandle ends.
struct Event : Object {};

// One open line. The line never blocks; blocking behaviour is built with poll().
struct Port : Object {
    ~Port() override;

    std::unique_ptr<Line> line;
    int wakeFd = -1; // eventfd that SetCommMask writes to end a pending WaitCommEvent

    std::atomic<DWORD> mask{0};
    std::atomic<std::uint64_t> maskChanges{0};
    std::atomic<std::uint64_t> reads{0};      // bumped by every read and purge, for EV_RXCHAR
    std::atomic<std::uint64_t> aborts{0};     // bumped by PurgeComm with an ABORT flag
    std::atomic<bool> wroteSinceEmpty{false}; // for EV_TXEMPTY
    // Set once the line is known to be gone (hang-up, end of file, reset, device removed, a wait
    // that failed): every later wait and transfer fails at its start, so no command is taken by a
    // line that cannot carry it. lossCause says why (FailGone).
    std::atomic<bool> gone{false};
    std::string name; // "COM3": the name it was opened by, for what it says of itself

    std::mutex mutex; // guards what follows
    DCB settings{};   // the parts of the record termios does not hold
    COMMTIMEOUTS timeouts{};
    DWORD inQueue = 4096;
    DWORD outQueue = 4096;
    // Line-error counters at the last ClearCommError and at the last wait, to report deltas.
    LineCounts clearedCounts;
    LineCounts waitCounts;
    DWORD waitModem = 0;
    bool waitModemKnown = false;
    DWORD reportedInQueue = 0;
    std::uint64_t reportedReads = ~std::uint64_t{0};
    std::string lossCause; // why the line is gone, in the user's words; set once, before `gone`
};

HANDLE Register(std::shared_ptr<Object> object);
std::shared_ptr<Object> Find(HANDLE handle);
std::shared_ptr<Port> FindPort(HANDLE handle); // sets ERROR_INVALID_HANDLE when not a port
bool Unregister(HANDLE handle);

// Where a call on a port starts: the port behind the handle (else ERROR_INVALID_HANDLE), the
// record the call was given, when it takes one (else ERROR_INVALID_PARAMETER), and, for a call
// that reads or changes the settings, the port's mutex held until the call returns. False when
// the call must fail, with the last error set.
class PortCall {
public:
    enum Hold { Unlocked, Locked };
    PortCall(HANDLE handle, Hold hold);
    PortCall(HANDLE handle, const void* record, Hold hold);

    explicit operator bool() const { return port_ != nullptr; }
    Port* operator->() const { return port_.get(); }
    Port& operator*() const { return *port_; }

private:
    std::shared_ptr<Port> port_;
    std::unique_lock<std::mutex> lock_;
};

// Sets the thread's last error from errno (ErrorFromErrno) and returns FALSE, for the common
// failure path.
BOOL FailWithErrno();
BOOL Fail(DWORD error);
// Marks the line gone and fails with ERROR_DEVICE_REMOVED. `error` is the errno that said so, 0
// for a hang-up, an end of file or a poll() flag: the line then says why itself (Line::LossCause).
// The first cause found is kept.
BOOL FailGone(Port& port, int error = 0);

// Opens the line a "COMn" name stands for; returns the port or nullptr with the last error set.
std::shared_ptr<Port> OpenDevice(const char* name);

// The ClearCommError flags (CE_...) of the counters that moved from `then` to `now`; none when
// either is unknown. A wait reports the same moves as events: CE_BREAK as EV_BREAK, any other as
// EV_ERR.
DWORD ChangedLineErrors(const LineCounts& then, const LineCounts& now);

// The modem-line word (TIOCM_...) as GetCommModemStatus reports it (MS_..._ON), and the events
// (EV_CTS, EV_DSR, EV_RLSD, EV_RING) a change from `before` to `now` stands for. The ring
// indicator reports only its start, as a ring does.
DWORD ModemStatusOf(int lines);
DWORD ModemEventsOf(int before, int now);

} // namespace commapi
