// What an errno value means above the line: the GetLastError value a caller sees, whether the
// line has gone away, and why an open failed in the user's words. One table holds all three.
#pragma once

#include "platform/serial/CommApi.h"

#include <string>

namespace commapi {

// The GetLastError value for an errno value.
DWORD ErrorFromErrno(int error);

// Whether errno, after a transfer on an open line, means the line itself has gone away.
bool IsLineGoneErrno(int error);

// Why a line that was open is gone, in the user's words ("the server reset the connection"); the
// system's text where the table has no words of its own.
std::string LineLossText(int error);

// Why the terminal device at path could not be opened ("not present", "in use by PROGRAM (PID
// n)", "no permission: join group G", ...), or a serial server could not be reached ("no such
// host", ...); the system's text where the table has no words of its own.
std::string DeviceFailureText(const std::string& path, int error);
std::string ServerFailureText(int error);

} // namespace commapi
