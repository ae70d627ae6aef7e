// The windows and line ends the benchmarks measure: the shell window as the tools build it, the
// bare Qt program that does the same work (the reference), and a clock at the far end of a line.
#pragma once

#include "termlib/shell/ShellForm.h"
#include "testkit/PtyPair.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <string>
#include <thread>

// The shell with one panel button that queues "#:GR#", as a tool's panel does. Not started.
std::unique_ptr<TShellForm> MakeShellWindow();
QPushButton* PanelButton(TShellForm& form);

// The near end of a pseudo-terminal opened raw and non-blocking, as a bare program would.
int OpenRawNearEnd(const std::string& path);

// The reference: what any Qt program must do for the same work, with nothing of ours. A button
// that writes "#:GR#" 50 ms after its click through a precise timer; a socket notifier that
// gathers received bytes and shows them, decoded from Shift JIS, in a line edit 50 ms after the
// first.
class BareWindow : public QWidget {
public:
    explicit BareWindow(const std::string& linePath);
    ~BareWindow() override;

    QPushButton* Button;
    QLineEdit* Reply;
    std::atomic<std::uint64_t> BytesRead{0};

private:
    int fd_;
    iconv_t converter_;
    QTimer sendTimer_;
    QTimer replyTimer_;
    QSocketNotifier* notifier_;
    std::string gathered_;
};

// A thread that blocks in poll() on the far end of a line, reading everything that comes, and
// notes when bytes arrive after being armed.
class ArrivalClock {
public:
    explicit ArrivalClock(int farEnd);
    ~ArrivalClock();
    ArrivalClock(const ArrivalClock&) = delete;
    ArrivalClock& operator=(const ArrivalClock&) = delete;

    // The next arrival quits `loop` (from the clock's thread, through the loop's event queue).
    void Arm(QEventLoop* loop);
    // Later arrivals are only read.
    void Disarm() { loop_ = nullptr; }
    // When the bytes came, in NowNs() time; -1 when none came since Arm.
    std::int64_t Arrival() const { return arrival_.load(); }

private:
    void Run();
    int fd_;
    std::atomic<bool> stop_{false};
    std::atomic<QEventLoop*> loop_{nullptr};
    std::atomic<std::int64_t> arrival_{-1};
    std::thread thread_;
};

// Runs `loop` until something quits it or `limitMs` passed.
void RunUntilQuit(QEventLoop& loop, int limitMs);
