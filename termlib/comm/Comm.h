// TComm, the serial port component of every tool's window, and its event watcher TCommWatch.
//
// Threads: the window's thread constructs, opens, closes and destroys the component, changes its
// properties and calls Write/WriteString. Read is meant for the watcher thread, inside the
// OnCommReceive handler. A Read on the watcher thread and a Write on the window's thread may be
// under way at the same time: they use separate completion records, and neither waits for the
// other's transfer (the one lock below orders trace lines, only while a trace runs). The
// OnComm... handlers run on the watcher thread; whatever they share with the window is their
// concern. Close waits for the watcher, so it must never be called from a handler.
// Handlers are bound before Open and not changed while the port is open.
//
// Trace (LineTrace.h): the bytes of a write as the line takes them, a refused write, or the part
// the line did not take, as not sent, with the reason; a read as read; the line found gone; the
// close. So the trace shows what went over the line and nothing else. While a trace runs, one
// lock orders its lines: a write holds it while the line takes the bytes it can at once and they
// are traced, a read while it traces, so a reply never comes before its command in the trace.
//
// The line's state: whether it is gone belongs to the component (LineGone), whichever thread
// found it so: a transfer that the line failed, or the watcher's wait (a hang-up, a reset, the
// keep-alive's end). The watcher does not end in silence then: it raises OnCommLineGone, or,
// unbound, reports the loss itself, unless a transfer found it first and raised it to its caller.
//
// Bounds: a write gives up after kSendLimit in all (the wait for room and the transfer), or after
// the shorter limit its caller gives, and LimitWaits caps it further.
//
// The platform's port records stay in the private part (CommLine.h): a tool sees no platform type.
//
// Errors: every failure the caller must hear of is raised as ECommError or a class derived from
// it, with the Japanese texts the users know; nothing is retried.
#pragma once

#include "platform/core/Classes.h"
#include "platform/core/Deadline.h"
#include "platform/core/Exception.h"
#include "platform/core/Sets.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum TCommParityBits : std::uint8_t { cpbNone, cpbOdd, cpbEven, cpbMark, cpbSpace };
enum TCommByteSize : std::uint8_t { cbs4, cbs5, cbs6, cbs7, cbs8 };
enum TCommStopBits : std::uint8_t { csb1, csb15, csb2 };
enum TCommFlowControl : std::uint8_t { cfcDtrDsr, cfcRtsCts, cfcXonXoff, cfcHalfDuplex };
using TCommFlowControls = TSet<TCommFlowControl, std::uint8_t>;
enum TCommEvents : std::uint8_t {
    evRxchar,
    evRxflag,
    evTxempty,
    evCts,
    evDsr,
    evRlsd,
    evBreak,
    evErr,
    evRing,
    evPerr
};
using TCommEventMask = TSet<TCommEvents, std::uint16_t>;

using TCommNotifyEvent = std::function<void(TObject* Sender, TCommEventMask EventMask)>;
using TCommNotifyRxTxEvent = std::function<void(TObject* Sender, std::uint16_t Size)>;
using TCommNotifyLineEvent = std::function<void(TObject* Sender)>;

class ECommError : public Exception {
public:
    using Exception::Exception;
};

// "オープンエラー ErrorCode = %d": -1 the port could not be opened (missing, in use, no right),
// -2 / -3 the receive / send completion event could not be made. The detail names the device and
// the reason, when known.
class ECommOpenError : public ECommError {
public:
    explicit ECommOpenError(std::int32_t code, std::string detail = {});
    std::int32_t ErrorCode;
};

// "入出力エラー ErrorCode = %d". A transfer the platform refused at its start carries the line's
// error flags (CE_..., never negative), and the system's words for why as its detail; the failures
// below carry negative codes of their own.
class ECommReadWriteError : public ECommError {
public:
    explicit ECommReadWriteError(std::int32_t code, std::string detail = {});
    std::int32_t ErrorCode;
};

enum TCommTransferFailure : std::int32_t {
    ctfQueueStuck = -4,   // the output queue did not make room for the write in time
    ctfLineGone = -5,     // the line is gone or failed during the transfer (unplugged, hung up,
                          // the server closed or reset the connection)
    ctfPartialWrite = -6, // the write time-out passed with only part of the bytes sent
};

// The longest one write holds its caller, the wait for room and the transfer together: the
// window's thread writes, and a jog button's release must not wait behind a stuck line for long.
constexpr std::chrono::milliseconds kSendLimit{2000};

struct TCommLine;
class TCommWatch;

class TComm : public TComponent {
public:
    explicit TComm(TComponent* Owner);
    ~TComm() override;

    // Opens "COM<Port>", applies every setting, starts the watcher, raises DTR. Does nothing on an
    // open port; raises ECommOpenError and stays closed when the port can not be opened.
    void Open();
    // Stops the watcher and waits for it, lets the output queue empty (within the time it needs),
    // drops DTR, closes the port. Nothing on a closed port.
    void Close();
    // Sends Count bytes; returns when the platform has taken all of them, or raises once Limit
    // (at most kSendLimit) has passed.
    void Write(const void* Buffer, std::size_t Count, std::chrono::milliseconds Limit = kSendLimit);
    // Reads up to Count bytes; ask for no more than OnCommReceive reported waiting.
    void Read(void* Buffer, std::size_t Count);
    // Sends the text's bytes as stored, without terminator.
    void WriteString(const std::string& Text, std::chrono::milliseconds Limit = kSendLimit);
    // How long Count bytes take at the speed the line really runs at (ten bits a byte; a refused
    // speed setting leaves another); zero on a line without a speed of its own (a TCP
    // connection) and on a closed port.
    std::chrono::milliseconds TimeOnTheLine(std::size_t Count) const;
    // From now until Close, no write (its wait for room and its transfer), nor Close's wait for
    // the output queue to empty, lasts past Until: the window's close step bounds itself so.
    void LimitWaits(Deadline Until) { waitLimit_ = Until; }

    bool IsOpen() const;
    // Whether the line is gone: a transfer or the watcher found it so. It stays so until Close;
    // every later write fails at once (ctfLineGone). Any thread.
    bool LineGone() const { return lineGone_.load(); }
    // Which line and why, once it is gone, for an error box: "COM1: tcp:10.0.0.5:4001\nthe server
    // reset the connection"; "" while the line is there.
    std::string LineGoneDetail() const;
    // A descriptor of its own on the open line (the same terminal or socket), close-on-exec, for a
    // process that must reach the line after this program has ended; -1 when closed or refused.
    int DuplicateLine() const;

    std::uint8_t Port() const { return port_; }
    void SetPort(std::uint8_t Value) { port_ = Value; }
    std::int32_t BaudRate() const { return baudRate_; }
    void SetBaudRate(std::int32_t Value);
    std::int32_t BaudRateUserDefined() const { return baudRateUserDefined_; }
    void SetBaudRateUserDefined(std::int32_t Value) { baudRateUserDefined_ = Value; }
    TCommParityBits ParityBits() const { return parityBits_; }
    void SetParityBits(TCommParityBits Value);
    TCommByteSize ByteSize() const { return byteSize_; }
    void SetByteSize(TCommByteSize Value);
    TCommStopBits StopBits() const { return stopBits_; }
    void SetStopBits(TCommStopBits Value);
    TCommFlowControls FlowControls() const { return flowControls_; }
    void SetFlowControls(TCommFlowControls Value);
    std::uint16_t InQueueSize() const { return inQueueSize_; }
    void SetInQueueSize(std::uint16_t Value) { inQueueSize_ = Value; }
    std::uint16_t OutQueueSize() const { return outQueueSize_; }
    void SetOutQueueSize(std::uint16_t Value) { outQueueSize_ = Value; }
    std::int32_t ReceiveNotifySize() const { return receiveNotifySize_; }
    void SetReceiveNotifySize(std::int32_t Value);
    std::int32_t SendNotifySize() const { return sendNotifySize_; }
    void SetSendNotifySize(std::int32_t Value);
    TCommEventMask EventMask() const { return eventMask_; }
    // The events OnCommEvent is raised for; Open adds received characters for the watcher. Set
    // it before Open: on an open port the new mask replaces the watcher's and ends its wait, and
    // with that the watcher.
    void SetEventMask(TCommEventMask Value);
    bool DsrState() const;

    TCommNotifyEvent OnCommEvent;
    TCommNotifyRxTxEvent OnCommReceive;
    TCommNotifyRxTxEvent OnCommTransmit;
    // Raised on the watcher thread when its wait finds the line gone, just before the watcher
    // ends; LineGone is then true. Unbound, the watcher reports the loss (ctfLineGone, with
    // LineGoneDetail) through the standard report instead, unless a transfer found it first.
    TCommNotifyLineEvent OnCommLineGone;
    // On the thread that opens and closes: once Open has opened the line, and as Close begins,
    // before the line is let go. For what holds the line along with the component (the window's
    // line keeper); they must not throw.
    std::function<void()> OnOpened;
    std::function<void()> OnClosing;

protected:
    // Called by the watcher, one per wake, on the watcher thread; Events is the platform's word of
    // event bits.
    virtual void DoCommEvent(std::uint32_t Events);
    virtual void DoCommReceive();
    virtual void DoCommTransmit();

private:
    friend class TCommWatch;
    friend const TCommLine& LineOf(const TComm& Comm);
    enum class Setting { BaudRate, ByteSize, Parity, StopBits, Flow, XoffLimit, XonLimit };
    void ApplySetting(Setting which);
    // `taken` follows the bytes the line has taken so far; for a write, `traceTaken` traces them
    // as they go.
    void Transfer(void* Buffer, std::size_t Count, bool Write, std::uint32_t& taken,
                  const std::function<void(std::uint32_t)>& traceTaken = nullptr);
    void SetWriteTimeout(Deadline until);
    // Until the output queue has room for Count bytes (Count = OutQueueSize: until it is empty),
    // within the time the queue needs at the line's speed and before `limit`; false when one of
    // them passed first.
    bool WaitForQueueRoom(std::size_t Count, Deadline limit);
    std::chrono::milliseconds RoomWaitLimit() const;
    std::uint32_t LineSpeed() const; // bit/s as the line runs, 0 for a line without a speed
    // The watcher's wait found the line gone.
    void WatcherLostLine();
    // Marks the line gone; true for the first to find it so, which traces it.
    bool MarkLineGone();
    ECommReadWriteError LineGoneError() const;
    std::string PortName() const; // "COM2", for the trace

    std::unique_ptr<TCommLine> line_;
    std::uint8_t port_ = 1;
    std::int32_t baudRate_ = 9600;
    std::int32_t baudRateUserDefined_ = 9600;
    TCommByteSize byteSize_ = cbs8;
    TCommParityBits parityBits_ = cpbNone;
    TCommStopBits stopBits_ = csb1;
    TCommFlowControls flowControls_{cfcRtsCts};
    std::uint16_t inQueueSize_ = 4096;
    std::uint16_t outQueueSize_ = 4096;
    std::int32_t receiveNotifySize_ = 3072;
    std::int32_t sendNotifySize_ = 1024;
    TCommEventMask eventMask_{};
    std::unique_ptr<TCommWatch> watcher_;
    Deadline waitLimit_ = Deadline::Never();
    std::atomic<bool> lineGone_{false};
    std::uint32_t writeTimeoutMs_ = 0; // the write time-out last given to the port
};
