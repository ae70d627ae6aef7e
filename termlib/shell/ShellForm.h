// The part of every tool's window that is the same in all: port and speed choice, START, the
// command line with its send button, the reply box, the send and reply timers, the serial port,
// and QueueCommand, the one way a panel control sends a command. A tool derives its TForm1 from
// TShellForm, gives the placement of the shell controls (TShellLayout) and fills Panel1.
//
// Data flows one way: QueueCommand puts a text into Edit1 and arms Timer2; the send step
// (Button2Click) writes Edit1's text, in the code page, and arms Timer1. Received bytes are read
// on the watcher thread (Comm1CommReceive), handed to the window's thread, appended to
// ReceivedText and Timer1 is armed; the display step (Button3Click) shows ReceivedText in Edit2.
//
// Threads: everything here belongs to the window's thread but Comm1CommReceive and
// Comm1CommLineGone, which the line watcher thread runs. They touch only Comm1 (Read, and the
// port number for the trace) and the hand-over's counts, and hand the text, or the line's loss,
// over through the window's event queue, so no member needs a lock. The hand-over holds at most
// kHandOverLimit bytes while the window's thread is busy; beyond that chunks are dropped, counted
// and said on standard error.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"
#include "termlib/comm/Comm.h"
#include "termlib/shell/ChunkText.h"
#include "termlib/shell/Motion.h"
#include "termlib/shell/SendPolicy.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <atomic>
#include <chrono>
#include <exception>
#include <string>
#include <vector>

struct TShellLayout {
    const char* Caption;
    QPoint Position;
    QSize ClientSize;
    QPoint Label1;
    QRect Edit1;
    const char* Edit1Text;
    QPoint Button2;
    QPoint Label2;
    QRect Edit2;
    QRect Panel1;
    int Edit2FontSize = 12;
    bool Edit2Bold = false;
    QRect GroupBox2 = {120, 16, 81, 89};
    QRect Button3 = {0, 0, 75, 25}; // never visible
};

class TShellForm : public TForm {
public:
    explicit TShellForm(const TShellLayout& layout);
    ~TShellForm() override;

    // Handlers of the shell's controls. All run on the window's thread but Comm1CommReceive.
    void Button1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void RadioButton6Click();
    void Button2Click();
    void Button3Click();
    void Comm1CommReceive(TObject* Sender, std::uint16_t Size);
    void Comm1CommLineGone(TObject* Sender);

    // Puts the text into the command line and arms the send timer; the send step writes it.
    // Within one timer period the last text queued wins, but a stop (QueueStop, or a stop
    // command) is never replaced: it is written at once before the next text is queued. What
    // each event does in each state of the line is TSendPolicy's table (SendPolicy.h). After
    // the window has closed nothing is queued. Window thread only, as are QueueStop and
    // EndHeldButtons.
    void QueueCommand(const QString& Text);
    // Queues a stop, a command that no later text may replace (a jog button's release).
    void QueueStop(const QString& Text);
    // Ends every hold of a press-and-hold button of this window as if released. Run when a
    // modal box opens (it takes the mouse) and when the window closes.
    void EndHeldButtons();

    // The controls keep their designer names: users and tests find them by these Qt object
    // names. All of them, and the timers, are window thread only.
    TLabel* Label3;             // the chosen port, "COM1"
    TLabel* Label4;             // the chosen speed, "9600bps"
    TGroupBox* GroupBox1;       // the speed choice; locked once the port is open
    TRadioButton* RadioButton1; // 9600 bps
    TRadioButton* RadioButton2; // 4800 bps
    TGroupBox* GroupBox2;       // the port choice; locked once the port is open
    TRadioButton* RadioButton3; // COM1; the tip says which device it is
    TRadioButton* RadioButton4; // COM2
    TRadioButton* RadioButton5; // COM3
    TRadioButton* RadioButton6; // COM4
    TButton* Button1;           // START: opens Comm1, enables Button2 and Panel1
    TLabel* Label1;             // the command line's caption
    TEdit* Edit1;               // the command line: the text the next send step writes
    TButton* Button2;           // a click runs the send step at once, with Edit1 as it stands
    TLabel* Label2;             // the reply box's caption
    TEdit* Edit2;               // the reply box; only the display step writes it
    TButton* Button3;           // never visible; its click is the display step
    TPanel* Panel1;             // the tool's own controls; enabled by START
    TTimer* Timer1;             // reply timer: the display step, a period after a send or a chunk
    TTimer* Timer2;             // send timer: the send step, a period after QueueCommand
    // The serial port. The window's thread opens, closes and writes it; the watcher thread runs
    // Comm1CommReceive, which reads it. The port choice is locked while it is open, so the
    // number the watcher reads for the trace does not change under it.
    TComm Comm1{nullptr};
    // Bytes received since the last display, in the line's code page. Window thread only: the
    // watcher thread never touches it, its text arrives through the window's event queue.
    std::string ReceivedText;

private:
    using Clock = std::chrono::steady_clock;
    // What the rows run for one event came to.
    struct Carried {
        std::exception_ptr failure;   // a send that failed, to report
        QString failedText;           // what it tried to write
        bool stuck = false;           // it was a stop's first try: it is tried again at each tick
        bool retried = false;         // it was such a stop's try again: its first failure told it
        bool tell = false;            // the line's loss is to be reported
        std::vector<QString> dropped; // because the line is gone, for the report
        Clock::time_point started;
    };

    void ChoosePort(std::uint8_t number);         // RadioButton3..6: Comm1's port and Label3
    void ChooseSpeed(std::int32_t bitsPerSecond); // RadioButton1, 2: Comm1's speed and Label4
    // Carries out what the send policy says for an event; `text` is the new text queued. The
    // line's own state comes first: a line found gone meets "line goes" before the event.
    void Run(TSendPolicy::Event event, const QString& text = QString());
    void Carry(TSendPolicy::Event event, const QString& text, Carried& run);
    bool TrySend(Carried& run); // Button2Click; false when it failed
    void AfterFailedSend(bool stop, const QString* unput, Carried& run);
    // `tries`: how often the line refused it, when it was a stop tried again.
    void Drop(const QString& text, const char* why, Carried& run, int tries = 0);
    int EndStuckStop(); // how often the stop that waited was tried; none waits any more
    const char* WhyNotSent(TSendPolicy::Event event) const;
    void Finish(TSendPolicy::Event event, Carried& run); // what came meanwhile, then the report
    void SendTimerFired();                               // Timer2
    void BoxOpens();  // an error box is about to open: holds end, a waiting stop goes out
    void FormClose(); // on close and in the destructor: ends holds, sends a stop, closes
    // After a wait of the window's thread that the user could notice (START's connect, a send
    // that held it): runs what came meanwhile, a close asked for among it, and says whether the
    // window has closed.
    bool AfterAWait(Clock::time_point started);
    bool ClosedMeanwhile();
    bool Closed() const { return policy_.Now() == TSendPolicy::State::Closed; }
    TSendPolicy policy_; // window thread only; the hand-over reads it on the window's thread
    // How often the line has refused the stop that waits (0: it has not), which is tried again,
    // briefly and without a box, at every tick. Window thread only.
    int stopTries_ = 0;
    bool closing_ = false; // FormClose runs: nothing more is taken from the event queue
    // Bytes handed over and not yet taken by the window's thread, and bytes dropped since the
    // last that was; both touched by both threads.
    std::atomic<std::size_t> handOver_{0};
    std::atomic<std::uint64_t> handOverDropped_{0};
    // What the send step and the close set moving or stopped, and the line keeper; after Comm1.
    TMotionGuard motion_{Comm1};
};

// The hand-over's bound: while the window's thread is held (a send on a stuck line, a box),
// received chunks beyond this wait nowhere. The reply box shows 256 characters.
constexpr std::size_t kHandOverLimit = 1 << 20;
