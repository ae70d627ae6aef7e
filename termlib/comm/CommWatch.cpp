// The watcher thread and the three dispatch operations it calls.
#include "CommLine.h"

TCommWatch::TCommWatch(TComm* Comm, HANDLE Handle) : handle_(Handle), comm_(Comm) {
    // Received characters are always watched, whatever the component's EventMask holds.
    DWORD mask = 0;
    GetCommMask(handle_, &mask);
    SetCommMask(handle_, mask | EV_RXCHAR);
}

void TCommWatch::Execute() {
    NameThreadForDebugging("CommWatch");
    for (;;) {
        DWORD events = 0;
        if (!WaitCommEvent(handle_, &events, nullptr)) {
            // A wait begun after Close cleared the mask fails too; that one is the normal end.
            // Any other failure leaves the line unheard, and the user must know.
            if (GetLastError() == ERROR_DEVICE_REMOVED)
                comm_->WatcherLostLine();
            break;
        }
        if (events == 0)
            break;
        // The report blocks until the user has seen it; notifications wait meanwhile.
        Guarded([&] {
            if (events & EV_RXCHAR)
                comm_->DoCommReceive();
            else if (events & EV_TXEMPTY)
                comm_->DoCommTransmit();
            else
                comm_->DoCommEvent(events);
        });
    }
}

void TComm::DoCommReceive() {
    if (!IsOpen() || !OnCommReceive)
        return;
    DWORD errors = 0;
    COMSTAT status{};
    ClearCommError(line_->handle, &errors, &status);
    if (status.cbInQue > 0)
        OnCommReceive(this, static_cast<std::uint16_t>(status.cbInQue));
    ClearCommError(line_->handle, &errors, &status);
}

void TComm::DoCommTransmit() {
    if (!IsOpen() || !OnCommTransmit)
        return;
    DWORD errors = 0;
    COMSTAT status{};
    ClearCommError(line_->handle, &errors, &status);
    OnCommTransmit(this, static_cast<std::uint16_t>(status.cbOutQue));
}

void TComm::DoCommEvent(std::uint32_t Events) {
    if (!IsOpen() || !OnCommEvent)
        return;
    // Received characters and the end of sending never come here: the watcher hands them to
    // their own handlers.
    OnCommEvent(this, EventsOf(Events));
}
