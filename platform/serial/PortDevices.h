// What the COM numbers stand for on this machine: gathers what PortMap needs (the COMn variables,
// the ports files, the serial devices present, the adapter numbers recorded so far), records the
// numbers of adapters seen for the first time, and tells what state a device is in.
//
// Files:
//   $XDG_CONFIG_HOME/qira-tools/ports (default ~/.config/qira-tools/ports)   the user's lines
//   /etc/qira-tools/ports                                                    the system's lines
//   $XDG_STATE_HOME/qira-tools/com-numbers (default ~/.local/state/...)      adapter numbers
// Devices: /sys/class/tty/ttyS*/type tells which built-in ports have a UART (a port type other
// than 0); /dev/serial/by-id names the adapters; /dev/ttyUSB* and /dev/ttyACM* without a by-id
// link are listed but get no number.
//
//   $XDG_STATE_HOME/qira-tools/lock                                          taken while editing
// The files are read without blocking and only when they are regular files (a FIFO, a device or a
// directory is warned about once and counts as missing), at most 64 KiB of each. Records and the
// user's ports file are changed under the lock, which is waited for at most about a second:
// without it a tool goes on with the numbers recorded so far and says so once. A file is replaced
// through a temporary file made with O_EXCL beside it, so no planted link is followed.
//
// A device is in use when another process holds it open (seen in /proc for this user's
// processes; the process holding the far end of a pseudo-terminal does not count) or when a uucp
// lock file /run/lock/LCK..NAME names a live process (any user's, the convention of terminal
// programs).
//
// Test hook, never set in normal use: QIRA_TEST_DEVICE_ROOT=DIR makes DIR stand in for the root
// of the device tree, so DIR/dev, DIR/sys/class/tty, DIR/run/lock, DIR/etc/qira-tools/ports and,
// when it exists, DIR/etc/group are read instead.
//
// Warnings (a skipped line, a record that cannot be written) go to standard error, each once per
// process. Everything here runs on the caller's thread; calls from several threads at once are
// not expected (the window's thread resolves, at START and when a tool tip is shown).
#pragma once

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

constexpr std::size_t kPortFileLimit = 64 * 1024;

enum class FileState {
    Missing,  // not there: empty text
    Whole,    // read whole
    Cut,      // longer than kPortFileLimit: the text up to the last line end within it
    Unusable, // not a regular file, or reading failed: empty text, `why` says why
};
// Reads a ports or records file as described at the top; never blocks.
FileState ReadPortFile(const std::string& path, std::string& text, std::string& why);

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

enum class DeviceState {
    Ready,        // there, and this user may open it; nothing else seen holding it
    Missing,      // not there (an adapter unplugged)
    NoPermission, // there, but this user may not open it
    InUse,        // another process holds it open
    Unchecked,    // a TCP line: nothing to look at before connecting
};

struct DeviceStatus {
    DeviceState state = DeviceState::Unchecked;
    std::string device;  // the device a link resolves to, or the path itself
    std::string group;   // for NoPermission: a group that would give access, when one would
    bool joined = false; // the user is in that group, but this login session is not yet
    std::string holder;  // for InUse: "PROGRAM (PID n)", and the user when another's, if seen
};

// Who holds `device` (as CheckDevice looks), "" when nobody is seen.
std::string DeviceHolder(const std::string& device);

// The uucp lock file terminal programs take for `device`: /run/lock/LCK..NAME.
std::string UucpLockFile(const std::string& device);

// The device a path stands for once links are followed (a by-id link gives /dev/ttyUSB0); the
// path itself when it leads nowhere.
std::string DeviceBehind(const std::string& path);

// Looks at the device at `path` without opening it (opening a serial line raises its DTR).
DeviceStatus CheckDevice(const std::string& path);

// "" (ready or unchecked), "not present", "no permission: join group G", "no permission: you are
// in group G, log out and in again" (or "no permission"), "in use by PROGRAM (PID n)" (or "in
// use").
std::string StatusText(const DeviceStatus& status);

// Why opening `path` failed with `error` (an errno value), in the words StatusText uses.
std::string OpenFailureText(const std::string& path, int error);
