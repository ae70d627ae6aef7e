// The part of the Windows communications API that the serial port component speaks, written by us
// on termios, ioctl and poll, so the component keeps the shape it has on Windows.
//
// Devices. "COM1", "COM2", ... open what PortNumbers.h finds for that number: the environment
// variable of that name when it is set (/dev/ttyUSB0, a /dev/serial/by-id link, a
// pseudo-terminal), else a line of the ports files, else the automatic number of a built-in port
// or an adapter. A value "tcp:HOST:PORT" opens a TCP connection instead, for a mount behind a
// serial server: raw bytes both ways, line settings accepted and ignored, the peer closing counts
// as an unplug. The name lookup and the connect together give up after 3 s (kTcpConnectLimitMs):
// plenty for a server on the local network, and START waits for it. Nothing else can be opened.
// When an open fails, the device and the reason go to standard error and to the trace
// (LineTrace.h), and OpenFailureDetail gives them to the caller for its error box. A device that
// another process holds open (the far end of a pseudo-terminal aside) or that a live uucp lock
// file names is in use, as a COM port held elsewhere is: the open fails.
//
// Opening is exclusive, for root too: TIOCEXCL alone does not stop root, so a non-blocking flock()
// is taken as well; a second open of the same device fails with INVALID_HANDLE_VALUE.
// The line is raw from the moment it is open: no echo, no canonical mode, no CR/LF or parity
// stripping; bytes pass unchanged both ways.
//
// Threads. Any call may run on any thread. One thread may wait in WaitCommEvent while others
// call SetCommMask (which ends that wait with an empty event word), ClearCommError, ReadFile,
// WriteFile and GetOverlappedResult on the same port; a read and a write may be under way at the
// same time if they use different OVERLAPPED records. CloseHandle on a port must not race any other
// call on it: the caller first ends the waits and transfers it started.
//
// Transfers. ReadFile and WriteFile take the bytes the line can take at once; the rest is "pending"
// (FALSE with ERROR_IO_PENDING) and is carried out by GetOverlappedResult, which blocks up to the
// port's time-outs. A time-out completes a transfer successfully with fewer bytes, as on Windows.
//
// Failure. Each failing call returns FALSE (or INVALID_HANDLE_VALUE / nullptr) and sets the
// thread's GetLastError. A device that goes away (adapter unplugged, peer hung up or closed,
// connection reset, a server that stopped answering) makes WaitCommEvent fail and transfers fail
// with ERROR_DEVICE_REMOVED; once any call has seen it, every later WaitCommEvent, ReadFile and
// WriteFile on the port fails so at its start, so nothing is taken by a line that cannot carry
// it and nothing spins on a dead line. LineLossDetail says why. A wait that fails for any other
// reason than its mask counts as the line gone too: nobody would hear the line any more.
//
// Queue counts. ClearCommError counts at most the input queue size given to SetupComm: like a
// driver's queue, the rest waits until the first part has been read.
#pragma once

#include "platform/core/Deadline.h"

#include <cstdint>
#include <string>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = int;
using HANDLE = void*;
using LPCSTR = const char*;
using ULONG_PTR = std::uintptr_t;

#ifndef TRUE
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
#endif

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
constexpr DWORD MAXDWORD = 0xFFFFFFFF;

// CreateFileA
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

// PurgeComm
constexpr DWORD PURGE_TXABORT = 0x0001;
constexpr DWORD PURGE_RXABORT = 0x0002;
constexpr DWORD PURGE_TXCLEAR = 0x0004;
constexpr DWORD PURGE_RXCLEAR = 0x0008;

// EscapeCommFunction
constexpr DWORD SETRTS = 3;
constexpr DWORD CLRRTS = 4;
constexpr DWORD SETDTR = 5;
constexpr DWORD CLRDTR = 6;
constexpr DWORD SETBREAK = 8;
constexpr DWORD CLRBREAK = 9;

// GetCommModemStatus
constexpr DWORD MS_CTS_ON = 0x0010;
constexpr DWORD MS_DSR_ON = 0x0020;
constexpr DWORD MS_RING_ON = 0x0040;
constexpr DWORD MS_RLSD_ON = 0x0080;

// Event mask bits (SetCommMask, WaitCommEvent)
constexpr DWORD EV_RXCHAR = 0x0001;
constexpr DWORD EV_RXFLAG = 0x0002; // accepted, never reported: it would need the bytes read
constexpr DWORD EV_TXEMPTY = 0x0004;
constexpr DWORD EV_CTS = 0x0008;
constexpr DWORD EV_DSR = 0x0010;
constexpr DWORD EV_RLSD = 0x0020;
constexpr DWORD EV_BREAK = 0x0040;
constexpr DWORD EV_ERR = 0x0080;
constexpr DWORD EV_RING = 0x0100;
constexpr DWORD EV_PERR = 0x0200; // accepted, never reported: serial lines have no printer error

// ClearCommError error flags, from the driver's line-error counters where it keeps them
constexpr DWORD CE_RXOVER = 0x0001;
constexpr DWORD CE_OVERRUN = 0x0002;
constexpr DWORD CE_RXPARITY = 0x0004;
constexpr DWORD CE_FRAME = 0x0008;
constexpr DWORD CE_BREAK = 0x0010;

// GetLastError values
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_SEM_TIMEOUT = 121;
constexpr DWORD ERROR_OPERATION_ABORTED = 995;
constexpr DWORD ERROR_IO_INCOMPLETE = 996;
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD ERROR_DEVICE_REMOVED = 1617;

// The line-settings record, 28 bytes as on Windows. The flag word is a plain DWORD with the masks
// below, so its bits are exactly the documented ones whatever the compiler does with bit-fields.
struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD Flags;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
static_assert(sizeof(DCB) == 28);

constexpr DWORD DCB_fBinary = 0x00000001;
constexpr DWORD DCB_fParity = 0x00000002;
constexpr DWORD DCB_fOutxCtsFlow = 0x00000004;
constexpr DWORD DCB_fOutxDsrFlow = 0x00000008;
constexpr DWORD DCB_fDtrControlMask = 0x00000030; // two bits, shift 4
constexpr DWORD DCB_fDsrSensitivity = 0x00000040;
constexpr DWORD DCB_fTXContinueOnXoff = 0x00000080;
constexpr DWORD DCB_fOutX = 0x00000100;
constexpr DWORD DCB_fInX = 0x00000200;
constexpr DWORD DCB_fErrorChar = 0x00000400;
constexpr DWORD DCB_fNull = 0x00000800;
constexpr DWORD DCB_fRtsControlMask = 0x00003000; // two bits, shift 12
constexpr DWORD DCB_fAbortOnError = 0x00004000;

constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD DTR_CONTROL_ENABLE = 1;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_TOGGLE = 3;

constexpr DWORD DcbDtrControl(const DCB& dcb) {
    return (dcb.Flags & DCB_fDtrControlMask) >> 4;
}
constexpr DWORD DcbRtsControl(const DCB& dcb) {
    return (dcb.Flags & DCB_fRtsControlMask) >> 12;
}
constexpr void SetDcbDtrControl(DCB& dcb, DWORD v) {
    dcb.Flags = (dcb.Flags & ~DCB_fDtrControlMask) | ((v << 4) & DCB_fDtrControlMask);
}
constexpr void SetDcbRtsControl(DCB& dcb, DWORD v) {
    dcb.Flags = (dcb.Flags & ~DCB_fRtsControlMask) | ((v << 12) & DCB_fRtsControlMask);
}

constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;

// Queue status, from ClearCommError.
struct COMSTAT {
    DWORD Flags; // hold and EOF states of the Windows record; always 0 here
    DWORD cbInQue;
    DWORD cbOutQue;
};

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};

// The completion record of one transfer. Internal holds the transfer's status (ERROR_IO_PENDING
// while under way), InternalHigh the bytes moved. The fields after hEvent are the platform's own
// bookkeeping of a pending transfer; callers zero the record and leave them alone.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;

    void* pendingBuffer;
    DWORD pendingCount;
    bool pendingWrite;
    Deadline pendingDeadline = Deadline::Never();
    std::uint64_t pendingAbortCount;
};

// An event for a completion record to carry; nullptr on failure (a named one). Nothing waits on
// it here, since GetOverlappedResult polls the line itself: its kind and state are not kept.
HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);

// Opens "COMn" as described at the top. Only OPEN_EXISTING with no sharing is supported.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, void* security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// Releases a port or an event.
BOOL CloseHandle(HANDLE object);
// A descriptor of the caller's own on the open line behind a port: the same terminal or socket,
// for a process of the program's own that must still reach the line when the program has ended
// (the line keeper). Close-on-exec, at 3 or above; -1 with the last error set. Closing the port
// leaves it open; the caller closes it.
int DuplicateLine(HANDLE port);
// The COM name, the device and why the calling thread's last failed CreateFileA failed, as
// "COM3: /dev/ttyUSB0\nin use by cat (PID 4242)"; "" after one that did not fail for want of the
// device (or before any).
std::string OpenFailureDetail();
// Once a port's line is gone: its COM name, the device and why, as "COM1: tcp:10.0.0.5:4001\nthe
// server reset the connection"; "" while the line is there.
std::string LineLossDetail(HANDLE port);

DWORD GetLastError();
void SetLastError(DWORD error);

// Queue sizes are kept for ClearCommError's callers; Linux drivers have fixed queues.
BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);
// Empties the queues (tcflush) and, with the ABORT flags, makes pending transfers end with
// ERROR_OPERATION_ABORTED at their next wake.
BOOL PurgeComm(HANDLE port, DWORD flags);
BOOL SetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);

// The whole line configuration. GetCommState gives the speed the line really runs at, also one
// termios has no constant for, and 0 on a TCP line, which has none. SetCommState refuses the
// record as a whole (FALSE, ERROR_INVALID_PARAMETER, line unchanged) when it asks for what Linux
// drivers cannot do: 4 data bits, 1.5 stop bits, DSR flow control, DTR handshake, a speed termios
// has no constant for (unless it is the line's current speed, which is then kept), or RTS toggle
// on a driver without RS-485 support.
BOOL GetCommState(HANDLE port, DCB* dcb);
BOOL SetCommState(HANDLE port, DCB* dcb);

// The event mask. Setting it ends a pending WaitCommEvent on the port with an empty event word.
BOOL GetCommMask(HANDLE port, DWORD* mask);
BOOL SetCommMask(HANDLE port, DWORD mask);
// Blocks (no polling while only EV_RXCHAR is masked) until a masked event occurs; events that
// occur between waits are reported by the next one. EV_RXCHAR is reported when bytes are waiting
// that were not waiting at the previous report, or after they have been read from. A wait begun
// with mask 0 fails at once (ERROR_INVALID_PARAMETER); a hang-up, or a wait on a line already
// gone, makes it fail with ERROR_DEVICE_REMOVED. Only the blocking form is supported: overlapped
// must be nullptr.
BOOL WaitCommEvent(HANDLE port, DWORD* events, OVERLAPPED* overlapped);

// Clears and returns the line errors seen since the last call, and the queue counts (FIONREAD,
// TIOCOUTQ).
BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status);

BOOL ReadFile(HANDLE port, void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE port, const void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped);
// With wait = TRUE blocks until the pending transfer has finished or its time-out has passed.
BOOL GetOverlappedResult(HANDLE port, OVERLAPPED* overlapped, DWORD* done, BOOL wait);

// DTR, RTS and break. Fails on a device without modem lines (a pseudo-terminal, TCP).
BOOL EscapeCommFunction(HANDLE port, DWORD function);
BOOL GetCommModemStatus(HANDLE port, DWORD* status);
