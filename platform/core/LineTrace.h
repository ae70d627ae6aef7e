// A record of what went over the line, for users who keep one: a tool started with --trace FILE,
// or with QIRA_TRACE=FILE in its environment, appends one line per event to FILE ("-" is standard
// error), flushed as it is written:
//
//        0.000000 -- mountconsole started 2025-03-01 21:04:05
//        2.310422 COM2 /dev/ttyUSB0 -- open
//        2.402311 COM2 /dev/ttyUSB0 -> #:GR#
//        2.433108 COM2 /dev/ttyUSB0 <- 12:34:56#
//        7.120001 COM3 /dev/ttyS2 -- open failed: in use by another program
//        7.120410 -- error box: オープンエラー ErrorCode = -1.
//       10.000007 COM2 /dev/ttyUSB0 -- close
//
// Seconds since the trace started, the port and the device it was opened on, then "->" for a
// command written, "<-" for a chunk received, "--" for anything else. Bytes of the line outside
// printable ASCII are written \xHH and a backslash as \\; messages are UTF-8 as they are.
//
// Off unless started: then every call returns after one atomic load, and nothing runs in the
// background either way. Any thread may call; lines are written whole.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace linetrace {
extern std::atomic<bool> active;
}

inline bool TraceOn() {
    return linetrace::active.load(std::memory_order_relaxed);
}

// Starts appending to `path` ("-": standard error). A file that cannot be opened is a warning on
// standard error and no trace; returns whether the trace is on.
bool StartTrace(const std::string& path);
// Ends the trace and closes its file.
void StopTrace();

// Port is the COM name ("COM2"); device the device it stands for.
void TraceOpened(std::string_view port, std::string_view device);
void TraceOpenFailed(std::string_view port, std::string_view device, std::string_view reason);
void TraceClosed(std::string_view port);
void TraceSent(std::string_view port, std::string_view bytes);
void TraceReceived(std::string_view port, std::string_view bytes);
// The text of an error box, as the box shows it.
void TraceErrorBox(std::string_view message);

// Printable ASCII as is, a backslash doubled, any other byte as \xHH.
std::string EscapeBytes(std::string_view bytes);
