// Which device each COM number stands for, worked out from what it is given and nothing else: the
// COMn variables, the texts of the ports files, the adapter numbers recorded so far and the serial
// devices present. Reading those and writing the records back is PortNumbers' job; this part is
// pure so every rule can be checked from a table.
//
// COMn, first match wins:
//   1. the variable COMn, a path or tcp:HOST:PORT as in a ports file (one that is neither stands
//      for nothing, and the choice says why);
//   2. a line "COMn=PATH" in the user's ports file, then in the system's;
//   3. automatic: built-in ports with a UART take COM1, COM2, ... in their order; each adapter,
//      known by its /dev/serial/by-id name, keeps the number recorded for it (a name that holds
//      a blank or a control character cannot be recorded, and its adapter gets no number); an
//      adapter seen for the first time gets the lowest number that no built-in port, record or
//      ports-file line holds, and that number is recorded. A record stays while its adapter is
//      unplugged. Numbers stay within reach of the tools (COM1 to COM4):
//      - an adapter present whose number a built-in port or a ports-file line has taken since
//        moves to the lowest free number (a note says so);
//      - when no number up to COM4 is free but some are held by records of adapters that are
//        absent, a newcomer takes the number of the one absent longest (a note says so).
//      Records carry when their adapter was last seen, brought up to date at most hourly so
//      that looking is not writing.
// Ports-file lines: "COMn=PATH", blanks and lines starting with "#" ignored, a UTF-8 byte-order
// mark at the start skipped; PATH is an absolute path shorter than PATH_MAX without control
// characters, or tcp:HOST:PORT with a port from 1 to 65535. A line that is not one of these is
// skipped with a warning, never fatal; a line for COM5 and up is kept and warned about, since the
// tools offer COM1 to COM4. At most a few warnings per file, then one that counts the rest.
// Records: "COMn=BY-ID" or "COMn=BY-ID SECONDS", the time last seen.
#pragma once

#include "ComName.h"

#include <map>
#include <string>
#include <vector>

// An adapter plugged in now, with a by-id name.
struct PortAdapter {
    std::string byId;   // its name in the by-id directory
    std::string device; // the device its link points to, e.g. /dev/ttyUSB0
};

struct PortInputs {
    std::map<int, std::string> environment; // n -> value of COMn, for variables set and not empty
    std::string userFile;                   // texts, empty when the file is missing
    std::string userFileName;               // names, for warnings
    std::string systemFile;
    std::string systemFileName;
    std::string records; // "COMn=BY-ID" lines written by an earlier mapping
    std::string recordsName;
    std::string byIdDirectory;         // where adapters' links live, e.g. /dev/serial/by-id
    std::vector<std::string> builtIn;  // built-in ports with a UART, in order
    std::vector<PortAdapter> adapters; // adapters present that have a by-id name
    std::vector<std::string> unnamed;  // USB/ACM devices present without a by-id name
    long long now = 0;                 // seconds since the epoch; 0 keeps times as they are
};

enum class PortSource { None, Environment, UserFile, SystemFile, BuiltIn, Adapter };

struct PortChoice {
    std::string path; // what COMn opens; empty: nothing, see reason
    PortSource source = PortSource::None;
    std::string byId;   // the adapter's by-id name, when the path is one
    std::string reason; // why there is no path
};

struct PortMap {
    std::map<int, PortChoice> choices; // every number that stands for something
    std::string records;               // the records, with adapters seen for the first time
    bool recordsChanged = false;
    std::vector<std::string> warnings;   // one per skipped line: "FILE:LINE: why"
    std::vector<std::string> notes;      // numbers that moved or were taken over, and why
    std::vector<std::string> unnumbered; // devices present that no COM number reaches

    PortChoice Choice(int number) const;
};

PortMap MapPorts(const PortInputs& inputs);

// Why a ports-file value cannot be opened from anywhere; "" when it is an absolute path or
// tcp:HOST:PORT as described at the top (the forms of LineForms.h).
std::string PortPathProblem(const std::string& path);

// Why the variable COM<number> holding `value` cannot stand for the port, as the user is told;
// "" when it can. A variable is held to what a ports-file line is.
std::string VariableProblem(int number, const std::string& value);

// The records without the one for COM<number>; `byId` is the adapter it named, "" when none.
std::string WithoutRecord(const std::string& records, int number, std::string& byId);

// A text for a message: control characters written \xHH, at most `limit` bytes kept (a limit
// under 8 keeps all), the middle given up for "…" when it is longer; UTF-8 is cut only between
// characters.
std::string Printable(const std::string& text, std::size_t limit = 200);

constexpr int kOfferedPorts = 4; // the tools offer COM1 to COM4
