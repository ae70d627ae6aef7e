// A record of what went over the line, for users who keep one: a tool started with --trace FILE,
// or with QIRA_TRACE=FILE in its environment, appends one line per event to FILE ("-" is standard
// error):
//
//        0.000000 -- mountconsole started 2025-03-01 21:04:05
//        2.310422 COM2 /dev/ttyUSB0 -- open
//        2.402311 COM2 /dev/ttyUSB0 -> #:GR#
//        2.433108 COM2 /dev/ttyUSB0 <- 12:34:56#
//        7.120001 COM3 /dev/ttyS2 -- open failed: in use by another program
//        7.120410 -- error box: オープンエラー ErrorCode = -1.
//       10.000007 COM2 /dev/ttyUSB0 -- close
//
// Seconds since the trace started, the port and the device it was opened on, then "->" for bytes
// of a command the line took, "<-" for a chunk received, "--" for anything else (a command, or
// the part of one, that was refused, dropped or not taken says "not sent" and why). Bytes of the
// line outside printable ASCII are written \xHH and a backslash as \\; messages are UTF-8 as they
// are.
//
// The trace never holds the line. A call only puts its line into a bounded queue; a writer thread
// of the trace's own is the one that writes to the file. When the file does not keep up (a pipe
// nobody reads, a paused terminal), lines are dropped, not waited for, and the place says so:
// "-- 120 trace lines dropped". A write that fails (a reader gone, a full disk) is one warning on
// standard error and the end of the trace; the tool runs on. Lines still queued at the end are
// written within a short bound.
//
// Off unless started: then every call returns after one atomic load, and no writer runs. Any
// thread may call; lines are written whole and in the order of the calls.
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

// Starts appending to `path` ("-": standard error). A file that cannot be opened (a pipe with no
// reader included: opening it never waits) is a warning on standard error and no trace; returns
// whether the trace is on. Ignores SIGPIPE for the whole process from then on.
bool StartTrace(const std::string& path);
// Ends the trace: writes what is queued, within a short bound, and closes its file.
void StopTrace();

// Port is the COM name ("COM2"); device the device it stands for.
void TraceOpened(std::string_view port, std::string_view device);
void TraceOpenFailed(std::string_view port, std::string_view device, std::string_view reason);
void TraceClosed(std::string_view port);
void TraceSent(std::string_view port, std::string_view bytes);
// A command the line did not take, and why.
void TraceRefused(std::string_view port, std::string_view bytes, std::string_view reason);
void TraceReceived(std::string_view port, std::string_view bytes);
// The line found gone (hang-up, reset, the server no longer answering), and why.
void TraceLineGone(std::string_view port, std::string_view reason);
// The text of an error box, as the box shows it.
void TraceErrorBox(std::string_view message);
