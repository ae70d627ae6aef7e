#include "platform/serial/internal/Objects.h"

#include "platform/serial/internal/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_map>

namespace commapi {
namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

struct Table {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects;
    std::uintptr_t next = 0x100;
};

Table& table() {
    static Table t;
    return t;
}

} // namespace

Port::~Port() {
    if (wakeFd >= 0)
        close(wakeFd);
}

HANDLE Register(std::shared_ptr<Object> object) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Handle values are never reused, so a stale handle can not reach a newer object.
    t.next += 4;
    // The counter is raised before it is used, so the first handle is 0x104 and null is not handed
    // out.
    t.objects.emplace(t.next, std::move(object));
    return reinterpret_cast<HANDLE>(t.next);
}

std::shared_ptr<Object> Find(HANDLE handle) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

std::shared_ptr<Port> FindPort(HANDLE handle) {
    // The cast gives null both for an unknown handle and for an object of another type, so the two
    // end in the same error.
    auto port = std::dynamic_pointer_cast<Port>(Find(handle));
    if (!port)
        SetLastError(ERROR_INVALID_HANDLE);
    return port;
}

PortCall::PortCall(HANDLE handle, const void* record, Hold hold) : port_(FindPort(handle)) {
    // The handle is judged first: a bad one keeps its own error even when the record is null too.
    // Dropping the port here also keeps the lock below from being taken for a refused call.
    if (port_ && record == nullptr) {
        port_.reset();
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    if (port_ && hold == Locked)
        lock_ = std::unique_lock(port_->mutex);
}

// A call without a record has none to check: the handle stands in for it.
PortCall::PortCall(HANDLE handle, Hold hold) : PortCall(handle, &handle, hold) {}

bool Unregister(HANDLE handle) {
    std::shared_ptr<Object> object; // released outside the table's lock
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.objects.end())
        return false;
    // Moved out before the erase, which would otherwise run the object's destructor with the table
    // locked.
    object = std::move(it->second);
    t.objects.erase(it);
    return true;
}

BOOL FailWithErrno() {
    // errno must still be that of the failed call, so nothing that may change it can come between.
    return Fail(ErrorFromErrno(errno));
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL FailGone(Port& port, int error) {
    if (!port.gone.load()) {
        std::string cause = port.line->LossCause(error);
        std::lock_guard lock(port.mutex);
        if (port.lossCause.empty())
            port.lossCause = std::move(cause);
    }
    port.gone.store(true); // after the cause: whoever sees the line gone finds why
    return Fail(ERROR_DEVICE_REMOVED);
}

} // namespace commapi

using namespace commapi;

DWORD GetLastError() {
    return lastError;
}
void SetLastError(DWORD error) {
    lastError = error;
}

HANDLE CreateEventA(void*, BOOL, BOOL, LPCSTR name) {
    if (name != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED); // named events are shared between processes; not here
        return nullptr;
    }
    return Register(std::make_shared<Event>());
}

BOOL CloseHandle(HANDLE handle) {
    if (!Unregister(handle))
        return Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

int DuplicateLine(HANDLE handle) {
    PortCall port(handle, PortCall::Unlocked);
    if (!port)
        return -1;
    const int fd = fcntl(port->line->Descriptor(), F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        FailWithErrno();
    return fd;
}
