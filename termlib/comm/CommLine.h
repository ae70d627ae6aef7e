// TComm's private part: the platform's records of one open port, the watcher thread, and the
// steps between the component's properties and the platform's words. For the component's own
// sources and for tests that look at the line below it; the tools include Comm.h alone.
#pragma once

#include "Comm.h"
#include "platform/serial/CommApi.h"

#include <mutex>

struct TCommLine {
    HANDLE handle = INVALID_HANDLE_VALUE;
    DCB dcb{};
    OVERLAPPED readRecord{};
    OVERLAPPED writeRecord{};
    std::mutex traceOrder; // only while a trace runs: a command's line before its reply's
};

// The records of a component; its handle is INVALID_HANDLE_VALUE while it is closed.
const TCommLine& LineOf(const TComm& Comm);

// The flow-control steps on a line-settings record, without touching any port.
void ApplyFlowControls(DCB& Record, TCommFlowControls Value);

// The platform's event bits of a set of events, and the events of a word of such bits, both
// through one table: the mask sent down and the events coming back cannot disagree.
DWORD EventBits(TCommEventMask Events);
TCommEventMask EventsOf(DWORD Bits);

// The thread that waits for line events of one open port and turns each wake into one dispatch.
// It ends on a wake with an empty event word (Close clears the mask), or on a wait that finds the
// line gone, which it tells (TComm::OnCommLineGone) before it ends.
class TCommWatch : public TThread {
public:
    TCommWatch(TComm* Comm, HANDLE Handle);

protected:
    void Execute() override;

private:
    HANDLE handle_;
    TComm* comm_;
};
