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
// Test hook, never set in normal use: QIRA_TEST_DEVICE_ROOT=DIR makes DIR stand in for the root
// of the device tree, so DIR/dev, DIR/sys/class/tty and DIR/etc/qira-tools/ports are read instead.
//
// Warnings (a skipped line, a record that cannot be written) go to standard error, each once per
// process. Everything here runs on the caller's thread; calls from several threads at once are
// not expected (the window's thread resolves, at START and when a tool tip is shown).
#pragma once

#include "PortMap.h"

#include <string>

struct PortFiles {
    std::string user;
    std::string system;
    std::string records;
};
PortFiles PortFilePaths();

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
    std::string device; // the device a link resolves to, or the path itself
    std::string group;  // for NoPermission: a group that would give access, when one would
};

// The device a path stands for once links are followed (a by-id link gives /dev/ttyUSB0); the
// path itself when it leads nowhere.
std::string DeviceBehind(const std::string& path);

// Looks at the device at `path` without opening it (opening a serial line raises its DTR).
DeviceStatus CheckDevice(const std::string& path);

// "" (ready or unchecked), "not present", "no permission: join group G" (or "no permission"),
// "in use".
std::string StatusText(const DeviceStatus& status);

// Why opening `path` failed with `error` (an errno value), in the words StatusText uses.
std::string OpenFailureText(const std::string& path, int error);
