// What the COM numbering (PortNumbers.h) and the device checks (DeviceState.h) read from the
// machine, and where: small files read without blocking, the names in a directory, the device a
// link leads to.
//
// A file is read only when it is a regular file (a FIFO, a device or a directory counts as
// unusable), without blocking, at most 64 KiB of it: ports files, records, /proc and /sys entries
// and lock files are all read this way, since any of them may be planted or be something else.
// What a path leads to is looked at before anything is opened: a link to a terminal never opens
// that terminal (which would raise its DTR), nor does one to a FIFO or a socket.
//
// Test hook, never set in normal use: QIRA_TEST_DEVICE_ROOT=DIR makes DIR stand in for the root
// of the device tree, so DIR/dev, DIR/sys/class/tty, DIR/run/lock, DIR/etc/qira-tools/ports and,
// when it exists, DIR/etc/group are read instead. /proc is always the machine's own.
#pragma once

#include <string>
#include <vector>

// The root the device tree is looked for under: "" in normal use, the test hook's directory.
std::string DeviceRoot();

constexpr std::size_t kPortFileLimit = 64 * 1024;

enum class FileState {
    Missing,  // not there: empty text
    Whole,    // read whole
    Cut,      // longer than kPortFileLimit: the text up to the last line end within it
    Unusable, // not a regular file, or reading failed: empty text, `why` says why
};
// Reads a ports file, records or any other small file as described at the top; never blocks.
FileState ReadPortFile(const std::string& path, std::string& text, std::string& why);

// The names in `directory` but those starting with "."; none when it cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& directory);

// The number after `prefix` in a name like "ttyUSB12", or -1 when digits alone do not follow.
int NumberAfter(const std::string& name, const std::string& prefix);

// The path `path` leads to once every link is followed; "" when it leads nowhere.
std::string RealPath(const std::string& path);
