// The command line of a window program, taken apart before the windowing library sees it:
//
//   --trace FILE, --trace=FILE   append a trace of the line to FILE ("-": standard error); without
//                                the option, the variable QIRA_TRACE names the file
//   -h, --help                   usage on standard output, exit status 0
//   --version                    the suite's version on standard output, exit status 0
//
// Qt's own options (-platform NAME, -display HOST:N, -geometry WxH+X+Y, -style NAME, ...; also
// written with two dashes) are left in argv for the application object. Anything else, a missing
// or empty file name and a second --trace are refused: a message on standard error and exit
// status 2, before any window opens. A trace file that cannot be written, or a FIFO that nobody
// reads, is a warning; the tool runs on without a trace.
#pragma once

#include <cstdio>
#include <optional>

// Takes the tool's options out of argv (argc shrinks; argv[argc] stays null) and starts the trace.
// With argc 0 (no argv[0] either) there are no options, and argv is not written.
// Returns the exit status when the program should end now, nothing when it should go on.
std::optional<int> TakeToolOptions(int& argc, char** argv, std::FILE* out = stdout,
                                   std::FILE* err = stderr);

// Gives the program its file's name (program_invocation_short_name, which messages and the trace
// use) when its caller passed not even argv[0]; TakeToolOptions does this itself.
void NameTheProgram();
