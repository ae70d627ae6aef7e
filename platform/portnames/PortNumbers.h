// What the COM numbers stand for on this machine: gathers what PortMap needs (the COMn variables,
// the ports files, the serial devices present, the adapter numbers recorded so far), records the
// numbers of adapters seen for the first time, and edits those files safely.
//
// Files:
//   $XDG_CONFIG_HOME/qira-tools/ports (default ~/.config/qira-tools/ports)   the user's lines
//   /etc/qira-tools/ports                                                    the system's lines
//   $XDG_STATE_HOME/qira-tools/com-numbers (default ~/.local/state/...)      adapter numbers
//   $XDG_STATE_HOME/qira-tools/lock                                          taken while editing
// Devices: /sys/class/tty/ttyS*/type tells which built-in ports have a UART (a port type other
// than 0); /dev/serial/by-id names the adapters; /dev/ttyUSB* and /dev/ttyACM* without a by-id
// link are listed but get no number. What state a device is in is DeviceState.h's.
//
// The files are read as MachineFiles.h says (a file that is no regular file is warned about once
// and counts as missing; the test hook there moves the device tree and /etc/qira-tools). Records
// and the user's ports file are changed under the lock, which is waited for at most about a
// second: without it a tool goes on with the numbers recorded so far and says so once. A file is
// replaced through a temporary file made with O_EXCL beside it, so no planted link is followed.
//
// Warnings (a skipped line, a record that cannot be written) go to standard error, each once per
// process. Everything here runs on the caller's thread; calls from several threads at once are
// not expected (the window's thread resolves, at START and when a tool tip is shown).
#pragma once

#include "MachineFiles.h"
#include "PortMap.h"

#include <string>
#include <sys/types.h>

struct PortFiles {
    std::string user;
    std::string system;
    std::string records;
    std::string lock;
};
PortFiles PortFilePaths();

// Replaces the file at `path` with `text` as described at the top; a link is followed and stays
// a link, a dangling one is written through to where it points when that directory exists. New
// files get `mode`, existing ones keep theirs. Returns false with `why`.
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode, std::string& why);

// Makes each missing directory above `path` with `mode`.
void MakeParentDirectories(const std::string& path, mode_t mode);

// The lock on the records and the user's ports file, held while the object lives. Waits at most
// `boundMs` for another program to let it go.
class PortLock {
public:
    explicit PortLock(int boundMs = 1000);
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;
    bool Held() const { return fd_ >= 0; }
    const std::string& Why() const { return why_; } // when not held

private:
    int fd_ = -1;
    std::string why_;
};

// Drops the record of the adapter numbered COM<number>, under the lock. Returns false with `why`
// when it cannot; `byId` is the adapter forgotten, "" when there was no record.
bool ForgetAdapter(int number, std::string& byId, std::string& why);

// Where adapters' by-id links live (under the test root when one is set).
std::string ByIdDirectory();

// Reads everything the mapping looks at; no side effects.
PortInputs GatherPortInputs();

// Maps the ports as they are now, records adapters seen for the first time (atomically, under a
// lock, so two tools starting together agree) and warns about skipped lines.
PortMap CurrentPortMap();

// What COMn stands for now. A COMn variable answers at once, without looking at anything else.
PortChoice FindComPort(int number);
