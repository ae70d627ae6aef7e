// What state one device is in, looked at without opening it (opening a serial line raises its
// DTR): there or not, whether this user may open it, and who else holds it.
//
// A device is in use when another process holds it open (seen in /proc for this user's
// processes; the process holding the far end of a pseudo-terminal and this program's own line
// keeper do not count) or when a uucp
// lock file /run/lock/LCK..NAME names a live process (any user's, the convention of terminal
// programs). Files are read as MachineFiles.h says, under its test root.
//
// Everything here runs on the caller's thread.
#pragma once

#include <string>
#include <sys/types.h>

enum class DeviceState {
    Ready,        // there, and this user may open it; nothing else seen holding it
    Missing,      // not there (an adapter unplugged)
    NoPermission, // there, but this user may not open it
    InUse,        // another process holds it open
    Unchecked,    // a line with no device to look at (a serial server): nothing before opening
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

// A process of this program's own that holds its line on its behalf (the line keeper): as this
// program itself, no other holder. Counted from the moment it is started until it has ended.
void CountAsThisProgram(pid_t pid);
void NoLongerThisProgram(pid_t pid);

// The uucp lock file terminal programs take for `device`: /run/lock/LCK..NAME.
std::string UucpLockFile(const std::string& device);

// The device a path stands for once links are followed (a by-id link gives /dev/ttyUSB0); the
// path itself when it leads nowhere.
std::string DeviceBehind(const std::string& path);

// Looks at the device at `path`; a value whose form has no device (tcp:HOST:PORT, LineForms.h)
// is Unchecked.
DeviceStatus CheckDevice(const std::string& path);

// "" (ready or unchecked), "not present", "no permission: join group G", "no permission: you are
// in group G, log out and in again" (or "no permission"), "in use by PROGRAM (PID n)" (or "in
// use").
std::string StatusText(const DeviceStatus& status);

// The process a uucp lock file's text names (ten digits and a line end, or the old four-byte
// binary form); 0 when it names none (no number, or one beyond pid_t's range).
pid_t PidOfLockText(const std::string& text);

// Whether a group file's text (the format of /etc/group) lists `user` as a member of group `gid`.
bool GroupListsMember(const std::string& groupFile, gid_t gid, const std::string& user);
