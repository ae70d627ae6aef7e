// One open line under a port, whatever carries it: a terminal device (TtyLine.cpp) or a TCP
// connection to a serial server (TcpLine.cpp). The Windows-style calls speak only to this.
//
// Every call returns at once and follows the POSIX convention: false (or -1) with errno set when
// it fails. The calls above turn errno into their error codes (Errors.h).
//
// Each kind of line is a file of its own, <Kind>Line.cpp, with its Line and its open, and a row in
// the table of line schemes (LineSchemes.cpp); the form of its values, which the numbering checks
// before anything is opened, is a row of platform/portnames/LineForms.cpp.
#pragma once

#include "platform/portnames/LineForms.h"
#include "platform/serial/CommApi.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>

namespace commapi {

// The driver's line-error counters; known == false where it keeps none.
struct LineCounts {
    bool known = false;
    int frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
};

class Line {
public:
    explicit Line(int fd) : fd_(fd) {}
    virtual ~Line(); // closes the descriptor
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // The non-blocking descriptor poll() waits on: input, room to write, hang-up.
    int Descriptor() const { return fd_; }
    // What the trace names as the line: the device behind a link, or tcp:HOST:PORT.
    virtual std::string Device() const = 0;

    // As read(2) and write(2); 0 from Read is the end of the line.
    virtual ssize_t Read(void* buffer, std::size_t count) = 0;
    virtual ssize_t Write(const void* buffer, std::size_t count) = 0;
    // Whether the far end has closed its side although the descriptor still looks usable.
    virtual bool FarEndClosed() = 0;
    // Why the line is gone, in the user's words: `error` is the errno that said so, 0 when a
    // hang-up, an end of file or poll() did (the line then looks for the reason itself).
    virtual std::string LossCause(int error) = 0;
    // Bytes received and not yet read; bytes written and not yet sent.
    bool InputWaiting(int& count) const;
    bool OutputWaiting(int& count) const;
    // Drops what was received and not read, or written and not yet sent.
    virtual void Purge(bool input, bool output) = 0;

    // Speed, framing and flow control into the record; other fields are left as they are.
    virtual bool ReadSettings(DCB& dcb) = 0;
    // The record onto the line; EINVAL when it asks for what the line cannot do (nothing changed).
    virtual bool ApplySettings(const DCB& dcb) = 0;

    // The modem-line word (TIOCM_...); one line (TIOCM_DTR, TIOCM_RTS) on or off; the break.
    // EOPNOTSUPP on a line without modem lines.
    virtual bool ModemLines(int& bits) = 0;
    virtual bool SetModemLine(int bit, bool on) = 0;
    virtual bool SetBreak(bool on) = 0;
    virtual LineCounts Counts() = 0;

private:
    int fd_;
};

// How one kind of line opens, a row of the table of line schemes.
struct LineScheme {
    const char* prefix; // as its values' form has it (LineForms.h); "" for the terminal device
    // Opens the line `rest`, the value after the prefix, names. nullptr with errno set, and the
    // reason in the user's words (its kind's words for a failure) in `why`, when it cannot.
    std::unique_ptr<Line> (*open)(const std::string& rest, std::string& why);
};

// The scheme that opens values of `form`: the row with its prefix.
const LineScheme& SchemeOf(const LineForm& form);

// Every row, the terminal device's last.
std::span<const LineScheme> LineSchemes();

// A serial server gets this long for name lookup and connect together (TcpLine.cpp).
constexpr int kTcpConnectLimitMs = 3000;

} // namespace commapi
