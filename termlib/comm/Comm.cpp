#include "Comm.h"
#include "CommLine.h"

#include "platform/core/LineTrace.h"
#include "platform/core/TextMark.h"
#include "platform/portnames/ComName.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kNotOpen = QT_TRANSLATE_NOOP("qira", "通信が開始されていない。");
const char* const kTooLong = QT_TRANSLATE_NOOP("qira", "送信データ長が長すぎる。");
// The code takes the place of "%1"; the window translates such a message by its template.
const char* const kOpenError = QT_TRANSLATE_NOOP("qira", "オープンエラー ErrorCode = %1");
const char* const kReadWriteError = QT_TRANSLATE_NOOP("qira", "入出力エラー ErrorCode = %1");

std::string WithCode(std::string text, std::int32_t code) {
    return text.replace(text.find("%1"), 2, std::to_string(code));
}

// While waiting for room in the output queue, the count is asked again after this pause.
constexpr auto kRoomPollPause = std::chrono::milliseconds(2);
// The wait for room gives up after the time the whole queue needs at the line speed (ten bits a
// byte) plus this margin.
constexpr std::int64_t kRoomMarginMs = 1000;
// A line without a speed of its own (a TCP connection) gives up after this fixed time.
constexpr std::int64_t kRoomWithoutSpeedMs = 2000;
// One read or write transfer ends within this time.
constexpr DWORD kTransferLimitMs = 1000;

// Each event of the component and the platform's bit for it. Nothing else relates the two: the
// order of TCommEvents is free to change.
struct EventBit {
    TCommEvents event;
    DWORD bit;
};
constexpr EventBit kEventBits[] = {
    {evRxchar, EV_RXCHAR}, {evRxflag, EV_RXFLAG}, {evTxempty, EV_TXEMPTY}, {evCts, EV_CTS},
    {evDsr, EV_DSR},       {evRlsd, EV_RLSD},     {evBreak, EV_BREAK},     {evErr, EV_ERR},
    {evRing, EV_RING},     {evPerr, EV_PERR},
};

// The flag-word bits the flow-control settings own, cleared before they are set again:
// fOutxCtsFlow, fOutxDsrFlow, fDtrControl (two bits), fDsrSensitivity, fTXContinueOnXoff, fOutX,
// fInX, fErrorChar, fNull and fRtsControl (two bits), i.e. bits 2 to 13; and the reserved bits 16
// to 21 and 24, which the component has always cleared with them and no driver here reads. Kept:
// fBinary, fParity, fAbortOnError and the other reserved bits (15, 22, 23, 25 to 31).
constexpr DWORD kFlowFlagBits = DCB_fOutxCtsFlow | DCB_fOutxDsrFlow | DCB_fDtrControlMask |
                                DCB_fDsrSensitivity | DCB_fTXContinueOnXoff | DCB_fOutX | DCB_fInX |
                                DCB_fErrorChar | DCB_fNull | DCB_fRtsControlMask;
constexpr DWORD kReservedBitsCleared = 0x003F0000 | 0x01000000;
constexpr DWORD kFlowControlClears = kFlowFlagBits | kReservedBitsCleared;
static_assert(kFlowFlagBits == 0x00003FFC);
static_assert(~kFlowControlClears == 0xFEC0C003);

} // namespace

ECommOpenError::ECommOpenError(std::int32_t code, std::string detail)
    : ECommError(WithCode(kOpenError, code), std::move(detail)), ErrorCode(code) {}

ECommReadWriteError::ECommReadWriteError(std::int32_t code, std::string detail)
    : ECommError(WithCode(kReadWriteError, code), std::move(detail)), ErrorCode(code) {}

TComm::TComm(TComponent* Owner) : TComponent(Owner), line_(std::make_unique<TCommLine>()) {
    line_->dcb.DCBlength = sizeof(DCB);
}

TComm::~TComm() {
    Close();
}

void ApplyFlowControls(DCB& Record, TCommFlowControls Value) {
    Record.Flags &= ~kFlowControlClears;
    if (Value.Contains(cfcHalfDuplex)) {
        Record.Flags |= DCB_fOutxCtsFlow;
        SetDcbRtsControl(Record, RTS_CONTROL_TOGGLE);
    } else if (Value.Contains(cfcRtsCts)) {
        Record.Flags |= DCB_fOutxCtsFlow;
        SetDcbRtsControl(Record, RTS_CONTROL_HANDSHAKE);
    } else {
        SetDcbRtsControl(Record, RTS_CONTROL_ENABLE);
    }
    if (Value.Contains(cfcDtrDsr)) {
        Record.Flags |= DCB_fOutxDsrFlow;
        SetDcbDtrControl(Record, DTR_CONTROL_HANDSHAKE);
    } else {
        SetDcbDtrControl(Record, DTR_CONTROL_ENABLE);
    }
    if (Value.Contains(cfcXonXoff))
        Record.Flags |= DCB_fOutX | DCB_fInX;
    Record.XonChar = 0x11;
    Record.XoffChar = 0x13;
    Record.Flags |= DCB_fBinary | DCB_fParity;
}

// The framing properties go into the record as their numbers: each enumeration is declared in the
// record's own numbering (byte sizes from 4 bits), and these keep it so.
static_assert(cpbNone == NOPARITY && cpbOdd == ODDPARITY && cpbEven == EVENPARITY &&
              cpbMark == MARKPARITY && cpbSpace == SPACEPARITY);
static_assert(csb1 == ONESTOPBIT && csb15 == ONE5STOPBITS && csb2 == TWOSTOPBITS);
static_assert(cbs4 + 4 == 4 && cbs5 + 4 == 5 && cbs6 + 4 == 6 && cbs7 + 4 == 7 && cbs8 + 4 == 8);

// Read the port's record, change one property's part, write the whole record back. Results are
// ignored: a setting the driver refuses leaves the line as the driver has it.
void TComm::ApplySetting(Setting which) {
    if (!IsOpen())
        return;
    GetCommState(line_->handle, &line_->dcb);
    switch (which) {
    case Setting::BaudRate:
        line_->dcb.BaudRate =
            static_cast<DWORD>(baudRate_ == -1 ? baudRateUserDefined_ : baudRate_);
        break;
    case Setting::ByteSize:
        line_->dcb.ByteSize = static_cast<BYTE>(byteSize_ + 4);
        break;
    case Setting::Parity:
        line_->dcb.Parity = static_cast<BYTE>(parityBits_);
        break;
    case Setting::StopBits:
        line_->dcb.StopBits = static_cast<BYTE>(stopBits_);
        break;
    case Setting::Flow:
        ApplyFlowControls(line_->dcb, flowControls_);
        break;
    case Setting::XoffLimit:
        // Wraps in 16 bits; unsigned, so no value of ReceiveNotifySize can overflow.
        line_->dcb.XoffLim = static_cast<WORD>(std::uint32_t{inQueueSize_} -
                                               static_cast<std::uint32_t>(receiveNotifySize_));
        break;
    case Setting::XonLimit:
        line_->dcb.XonLim = static_cast<WORD>(sendNotifySize_);
        break;
    }
    SetCommState(line_->handle, &line_->dcb);
}

void TComm::SetBaudRate(std::int32_t Value) {
    baudRate_ = Value;
    ApplySetting(Setting::BaudRate);
}

void TComm::SetByteSize(TCommByteSize Value) {
    byteSize_ = Value;
    ApplySetting(Setting::ByteSize);
}

void TComm::SetParityBits(TCommParityBits Value) {
    parityBits_ = Value;
    ApplySetting(Setting::Parity);
}

void TComm::SetStopBits(TCommStopBits Value) {
    stopBits_ = Value;
    ApplySetting(Setting::StopBits);
}

void TComm::SetFlowControls(TCommFlowControls Value) {
    flowControls_ = Value;
    ApplySetting(Setting::Flow);
}

void TComm::SetReceiveNotifySize(std::int32_t Value) {
    receiveNotifySize_ = Value;
    ApplySetting(Setting::XoffLimit);
}

void TComm::SetSendNotifySize(std::int32_t Value) {
    sendNotifySize_ = Value;
    ApplySetting(Setting::XonLimit);
}

DWORD EventBits(TCommEventMask Events) {
    DWORD bits = 0;
    for (const EventBit& row : kEventBits)
        if (Events.Contains(row.event))
            bits |= row.bit;
    return bits;
}

TCommEventMask EventsOf(DWORD Bits) {
    TCommEventMask events;
    for (const EventBit& row : kEventBits)
        if ((Bits & row.bit) != 0)
            events.Include(row.event);
    return events;
}

void TComm::SetEventMask(TCommEventMask Value) {
    eventMask_ = Value;
    if (IsOpen())
        SetCommMask(line_->handle, EventBits(eventMask_)); // replaces the watcher's EV_RXCHAR too
}

bool TComm::IsOpen() const {
    return line_->handle != INVALID_HANDLE_VALUE;
}

int TComm::DuplicateLine() const {
    return IsOpen() ? ::DuplicateLine(line_->handle) : -1;
}

const TCommLine& LineOf(const TComm& Comm) {
    return *Comm.line_;
}

bool TComm::DsrState() const {
    if (!IsOpen())
        return false;
    DWORD status = 0;
    GetCommModemStatus(line_->handle, &status);
    return (status & MS_DSR_ON) != 0;
}

void TComm::Open() {
    if (IsOpen())
        return;
    line_->readRecord = OVERLAPPED{};
    line_->readRecord.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (line_->readRecord.hEvent == nullptr)
        throw ECommOpenError(-2);
    line_->writeRecord = OVERLAPPED{};
    line_->writeRecord.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (line_->writeRecord.hEvent == nullptr) {
        CloseHandle(line_->readRecord.hEvent);
        line_->readRecord.hEvent = nullptr;
        throw ECommOpenError(-3);
    }

    const std::string name = PortName();
    line_->handle =
        CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (line_->handle == INVALID_HANDLE_VALUE) {
        CloseHandle(line_->readRecord.hEvent);
        CloseHandle(line_->writeRecord.hEvent);
        line_->readRecord.hEvent = line_->writeRecord.hEvent = nullptr;
        throw ECommOpenError(-1, OpenFailureDetail());
    }

    lineGone_.store(false);
    SetupComm(line_->handle, inQueueSize_, outQueueSize_);
    PurgeComm(line_->handle, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    COMMTIMEOUTS timeouts{MAXDWORD, 0, kTransferLimitMs, 0, kTransferLimitMs};
    SetCommTimeouts(line_->handle, &timeouts);
    writeTimeoutMs_ = kTransferLimitMs;

    SetBaudRate(baudRate_);
    SetByteSize(byteSize_);
    SetParityBits(parityBits_);
    SetStopBits(stopBits_);
    SetFlowControls(flowControls_);
    SetReceiveNotifySize(receiveNotifySize_);
    SetSendNotifySize(sendNotifySize_);
    SetEventMask(eventMask_);

    watcher_ = std::make_unique<TCommWatch>(this, line_->handle);
    watcher_->Start();
    EscapeCommFunction(line_->handle, SETDTR);
    if (OnOpened)
        OnOpened();
}

void TComm::Close() {
    if (!IsOpen()) {
        waitLimit_ = Deadline::Never();
        return;
    }
    if (OnClosing)
        OnClosing();
    SetCommMask(line_->handle, 0); // ends the watcher's wait with an empty event word
    if (watcher_) {
        watcher_->WaitFor();
        watcher_.reset();
    }
    // What was written last (a jog button's stop, sent as the window closes) must reach the line:
    // the output queue is given the time it needs to empty, and only what a stuck line could not
    // take is thrown away. Clearing it at once lost the stop, on a UART and on a pseudo-terminal.
    const bool sent = WaitForQueueRoom(outQueueSize_, waitLimit_);
    EscapeCommFunction(line_->handle, CLRDTR);
    PurgeComm(line_->handle,
              PURGE_TXABORT | PURGE_RXABORT | PURGE_RXCLEAR | (sent ? 0 : PURGE_TXCLEAR));
    CloseHandle(line_->handle);
    line_->handle = INVALID_HANDLE_VALUE;
    waitLimit_ = Deadline::Never();
    lineGone_.store(false);
    if (TraceOn())
        TraceClosed(PortName());
    CloseHandle(line_->readRecord.hEvent);
    CloseHandle(line_->writeRecord.hEvent);
    line_->readRecord.hEvent = line_->writeRecord.hEvent = nullptr;
}

std::uint32_t TComm::LineSpeed() const {
    DCB line{};
    line.DCBlength = sizeof(DCB);
    GetCommState(line_->handle, &line);
    return line.BaudRate;
}

std::chrono::milliseconds TComm::TimeOnTheLine(std::size_t Count) const {
    const std::uint32_t speed = IsOpen() ? LineSpeed() : 0;
    if (speed == 0)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(static_cast<std::int64_t>(Count) * 10000 / speed);
}

// How long the wait for room may take: the time the whole queue needs at the line's speed, plus
// a margin.
std::chrono::milliseconds TComm::RoomWaitLimit() const {
    if (LineSpeed() == 0)
        return std::chrono::milliseconds(kRoomWithoutSpeedMs);
    return TimeOnTheLine(outQueueSize_) + std::chrono::milliseconds(kRoomMarginMs);
}

bool TComm::WaitForQueueRoom(std::size_t Count, Deadline limit) {
    std::optional<Deadline> deadline; // set by the first look that finds no room
    for (;;) {
        DWORD errors = 0;
        COMSTAT status{};
        ClearCommError(line_->handle, &errors, &status);
        if (status.cbOutQue <= outQueueSize_ && outQueueSize_ - status.cbOutQue >= Count)
            return true;
        // A stuck queue (a handshake line held off, a wedged driver, a server that does not
        // read) must not hang the window.
        if (!deadline)
            deadline = Deadline::In(RoomWaitLimit()).Within(limit);
        if (deadline->Passed())
            return false;
        std::this_thread::sleep_for(kRoomPollPause);
    }
}

std::string TComm::PortName() const {
    return ComName(port_);
}

std::string TComm::LineGoneDetail() const {
    return IsOpen() ? LineLossDetail(line_->handle) : std::string();
}

ECommReadWriteError TComm::LineGoneError() const {
    return ECommReadWriteError(ctfLineGone, LineGoneDetail());
}

bool TComm::MarkLineGone() {
    if (lineGone_.exchange(true))
        return false;
    if (TraceOn()) {
        const std::string detail = LineGoneDetail();
        TraceLineGone(PortName(), detail.substr(detail.find('\n') + 1));
    }
    return true;
}

void TComm::WatcherLostLine() {
    const bool first = MarkLineGone();
    if (OnCommLineGone)
        Guarded([this] { OnCommLineGone(this); });
    else if (first)
        Guarded([this] { throw LineGoneError(); });
}

// The port's write time-out, so the transfer ends by `until` too; only changed when it must be.
void TComm::SetWriteTimeout(Deadline until) {
    DWORD ms = kTransferLimitMs;
    if (!until.IsNever()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until.When() - Deadline::Clock::now());
        // 0 would mean no time-out at all: a passed bound still gets the least there is.
        ms = static_cast<DWORD>(std::clamp<std::int64_t>(left.count(), 1, kTransferLimitMs));
    }
    if (ms == writeTimeoutMs_)
        return;
    COMMTIMEOUTS timeouts{};
    GetCommTimeouts(line_->handle, &timeouts);
    timeouts.WriteTotalTimeoutConstant = ms;
    SetCommTimeouts(line_->handle, &timeouts);
    writeTimeoutMs_ = ms;
}

void TComm::Transfer(void* Buffer, std::size_t Count, bool Write, std::uint32_t& taken,
                     const std::function<void(std::uint32_t)>& traceTaken) {
    OVERLAPPED& Record = Write ? line_->writeRecord : line_->readRecord;
    DWORD done = 0;
    const DWORD count = static_cast<DWORD>(Count);
    // The error flags the line gives, with what the system said (the flags are often 0); or, for
    // a line that is gone (which has none to give: 0 would read as "no error"), the code that
    // says so.
    auto failure = [&](DWORD error, int cause) {
        DWORD errors = 0;
        ClearCommError(line_->handle, &errors, nullptr);
        if (error == ERROR_DEVICE_REMOVED) {
            MarkLineGone();
            return LineGoneError();
        }
        return ECommReadWriteError(static_cast<std::int32_t>(errors),
                                   cause != 0 && cause != EAGAIN
                                       ? PortName() + ": " + std::strerror(cause)
                                       : std::string());
    };
    BOOL finished;
    {
        std::unique_lock order(line_->traceOrder, std::defer_lock);
        if (traceTaken && TraceOn())
            order.lock();
        errno = 0;
        finished = Write ? WriteFile(line_->handle, Buffer, count, &done, &Record)
                         : ReadFile(line_->handle, Buffer, count, &done, &Record);
        const DWORD error = finished ? ERROR_SUCCESS : GetLastError();
        const int cause = errno; // EAGAIN says only that the line had no room then
        if (!finished && error != ERROR_IO_PENDING)
            throw failure(error, cause);
        // What the line took at once; the record counts it while the rest is pending.
        taken = finished ? done : static_cast<std::uint32_t>(Record.InternalHigh);
        if (traceTaken)
            traceTaken(taken);
    }
    if (!finished) {
        errno = 0;
        while (!GetOverlappedResult(line_->handle, &Record, &done, TRUE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE)
                continue;
            // Returning here as if all went well would lose the command without a word.
            const DWORD error = GetLastError();
            const int cause = errno;
            taken = static_cast<std::uint32_t>(Record.InternalHigh);
            if (traceTaken)
                traceTaken(taken);
            throw failure(error, cause);
        }
        taken = done;
        if (traceTaken)
            traceTaken(taken);
    }
    if (Write && done < count)
        throw ECommReadWriteError(ctfPartialWrite);
}

void TComm::Write(const void* Buffer, std::size_t Count, std::chrono::milliseconds Limit) {
    if (!IsOpen())
        throw ECommError(kNotOpen);
    const std::string_view bytes(static_cast<const char*>(Buffer), Count);
    std::uint32_t traced = 0; // the bytes traced as taken so far
    std::uint32_t taken = 0;
    try {
        if (Count > outQueueSize_)
            throw ECommError(kTooLong);
        if (LineGone())
            throw LineGoneError();
        // The room and the transfer share one bound.
        const Deadline until = Deadline::In(std::min(Limit, kSendLimit)).Within(waitLimit_);
        if (!WaitForQueueRoom(Count, until))
            throw ECommReadWriteError(ctfQueueStuck);
        SetWriteTimeout(until);
        // Traced as the line takes the bytes, so a reply, which can only follow them, comes after.
        Transfer(const_cast<void*>(Buffer), Count, true, taken, [&](std::uint32_t upTo) {
            if (TraceOn() && upTo > traced)
                TraceSent(PortName(), bytes.substr(traced, upTo - traced));
            traced = std::max(traced, upTo);
        });
    } catch (const ECommError& e) {
        if (TraceOn() && Count > traced)
            TraceRefused(PortName(), bytes.substr(traced), e.what());
        throw;
    }
}

void TComm::Read(void* Buffer, std::size_t Count) {
    if (!IsOpen())
        throw ECommError(kNotOpen);
    ClearCommError(line_->handle, nullptr, nullptr);
    std::uint32_t taken = 0;
    Transfer(Buffer, Count, false, taken);
    if (TraceOn() && taken > 0) {
        std::lock_guard order(line_->traceOrder);
        TraceReceived(PortName(), std::string_view(static_cast<const char*>(Buffer), taken));
    }
}

void TComm::WriteString(const std::string& Text, std::chrono::milliseconds Limit) {
    std::vector<char> buffer(Text.size() + 1, '\0');
    Text.copy(buffer.data(), Text.size());
    Write(buffer.data(), Text.size(), Limit);
}
