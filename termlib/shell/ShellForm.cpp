#include "ShellForm.h"

#include "PortTips.h"
#include "SuiteIcon.xpm"
#include "platform/core/CodePage.h"
#include "platform/core/Exception.h"
#include "platform/core/LineTrace.h"
#include "platform/core/StandardError.h"
#include "platform/portnames/ComName.h"
#include "platform/ui/Application.h"
#include "platform/ui/Fonts.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMetaObject>
#include <QPixmap>

#include <chrono>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int kTimerInterval = 50;
constexpr int kCommandLineRoom = 4; // times the output queue
// The close step as a whole (the stop, then the queue left to empty) ends within this time,
// whatever the line does: a wedged adapter must not keep a closed window on the screen.
constexpr auto kCloseLimit = std::chrono::milliseconds(2000);
// An open that took longer than this held the window; a close asked for meanwhile is run after.
constexpr auto kNoticeableWait = std::chrono::milliseconds(100);
constexpr int kEventsAfterAWaitMs = 20;
const char* const kLineGone = "the line is gone";
// A stop the line refused is tried again at every tick until the line takes it, each try within
// the time its few bytes need at the line's speed plus this margin: enough for a line that moves
// again to take them despite a loaded machine's delays, while the window, and an open box's OK,
// still answer at once (a tenth of a second is about what a user takes as at once). A try that
// runs out is no loss: the next tick tries again.
constexpr auto kRetryMargin = std::chrono::milliseconds(100);
constexpr int kEventRoundsAfterAWait = 5;

// The reply box shows one line of some forty characters and can be neither scrolled nor selected.
// Laying out a long gathering (a flood brings 50 KB every 50 ms) would stall the window for
// longer than the gathering took, and the next gathering would be longer still; so the box gets
// the beginning it can show. A character takes at most two bytes in the code page.
constexpr int kReplyBoxCharacters = 256;

} // namespace

TShellForm::TShellForm(const TShellLayout& layout)
    : TForm("Form1", QString::fromUtf8(layout.Caption), layout.Position, layout.ClientSize) {
    setWindowIcon(QIcon(QPixmap(suite_icon_xpm)));
    OpenErrorReports();

    Label3 = new TLabel(this, "Label3", "COM1", {16, 8});
    Label4 = new TLabel(this, "Label4", "9600bps", {56, 8});
    Button1 = new TButton(this, "Button1", "START", {16, 80, 81, 25});
    Label1 = new TLabel(this, "Label1", QT_TRANSLATE_NOOP("qira", "コマンドを入力してください"),
                        layout.Label1);
    Edit1 = new TEdit(this, "Edit1", QString::fromUtf8(layout.Edit1Text), layout.Edit1);
    // A command longer than the output queue is refused when sent; room for a few times that
    // still lets the refusal show, and a paste of megabytes is cut instead of freezing the window.
    Edit1->setMaxLength(kCommandLineRoom * Comm1.OutQueueSize());
    Label2 = new TLabel(this, "Label2", QT_TRANSLATE_NOOP("qira", "アンサ"), layout.Label2);
    Edit2 = new TEdit(this, "Edit2", QString(), layout.Edit2);
    Edit2->SetFont(layout.Edit2FontSize, layout.Edit2Bold);
    Edit2->ShowOnly();
    Button2 = new TButton(this, "Button2", QT_TRANSLATE_NOOP("qira", "コマンド送信"),
                          QRect(layout.Button2, QSize(89, 25)));
    Button2->setEnabled(false);
    Button3 = new TButton(this, "Button3", "Button3", layout.Button3);
    Button3->setVisible(false);

    GroupBox1 = new TGroupBox(this, "GroupBox1", {16, 24, 81, 49});
    RadioButton1 = new TRadioButton(GroupBox1, "RadioButton1", "9600bps", {8, 8, 65, 17});
    RadioButton2 = new TRadioButton(GroupBox1, "RadioButton2", "4800bps", {8, 24, 65, 17});
    RadioButton1->setChecked(true);
    GroupBox2 = new TGroupBox(this, "GroupBox2", layout.GroupBox2);
    RadioButton3 = new TRadioButton(GroupBox2, "RadioButton3", "COM1", {8, 16, 57, 17});
    RadioButton4 = new TRadioButton(GroupBox2, "RadioButton4", "COM2", {8, 32, 57, 17});
    RadioButton5 = new TRadioButton(GroupBox2, "RadioButton5", "COM3", {8, 48, 57, 17});
    RadioButton6 = new TRadioButton(GroupBox2, "RadioButton6", "COM4", {8, 64, 57, 17});
    RadioButton3->setChecked(true);
    int number = 1;
    for (QWidget* choice : {RadioButton3, RadioButton4, RadioButton5, RadioButton6})
        AddPortTip(choice, number++);

    Panel1 = new TPanel(this, "Panel1", layout.Panel1);
    Panel1->setEnabled(false);

    QWidget* order[] = {Button1, Edit1, Edit2, Button2, Button3, GroupBox1, GroupBox2, Panel1};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    Timer1 = new TTimer(this, "Timer1", kTimerInterval);
    Timer2 = new TTimer(this, "Timer2", kTimerInterval);

    Button1->OnClick = [this] { Button1Click(); };
    RadioButton1->OnClick = [this] { RadioButton1Click(); };
    RadioButton2->OnClick = [this] { RadioButton2Click(); };
    RadioButton3->OnClick = [this] { RadioButton3Click(); };
    RadioButton4->OnClick = [this] { RadioButton4Click(); };
    RadioButton5->OnClick = [this] { RadioButton5Click(); };
    RadioButton6->OnClick = [this] { RadioButton6Click(); };
    Button2->OnClick = [this] { Run(TSendPolicy::Event::SendClicked); };
    Button3->OnClick = [this] { Button3Click(); };
    Timer1->OnTimer = [this] { Button3Click(); };
    Timer2->OnTimer = [this] { SendTimerFired(); };

    Comm1.SetFlowControls({});
    Comm1.OnCommReceive = [this](TObject* Sender, std::uint16_t Size) {
        Comm1CommReceive(Sender, Size);
    };
    Comm1.OnCommLineGone = [this](TObject* Sender) { Comm1CommLineGone(Sender); };
    OnClose = [this] { FormClose(); };
    // The window owns its held buttons, so it lets go of them: the error box (ShowErrorBox) runs
    // this just before it takes the mouse, and the window removes it as it goes.
    AddModalHook(this, [this] { BoxOpens(); });
}

TShellForm::~TShellForm() {
    FormClose();
    RemoveModalHooks(this);
}

// A held jog button is ended and its stop (or a stop command still waiting) is written at once,
// while the port is still open: the mount must not keep moving after the window is gone. Any
// other command still waiting is dropped and named on standard error: had the window closed a
// moment earlier it would never have gone. Then whatever was set moving earlier and still moves
// gets its stop: no window is left to stop it. The whole step is bounded (kCloseLimit). Then the
// timers stop, so nothing is sent or reported afterwards, and the port, and with it the watcher,
// goes before any control: no receive step may reach a window that is being taken apart, and a
// report waiting for the window is let go.
void TShellForm::FormClose() {
    if (Closed() || closing_)
        return;
    closing_ = true;
    Comm1.LimitWaits(Deadline::In(kCloseLimit));
    EndHeldButtons();
    try {
        Run(TSendPolicy::Event::Close);
    } catch (const std::exception& e) {
        // The window is going: no box any more, but not a word lost either.
        SayOnStandardError(Edit1->text().toStdString() + ": " + e.what());
    }
    policy_.Enter(TSendPolicy::State::Closed); // also when the stop failed
    EndStuckStop();
    motion_.StopWhatMoves(); // what went out earlier and still moves, typed or clicked
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    CloseErrorReports();
    Comm1.Close();
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

void TShellForm::EndHeldButtons() {
    if (Closed())
        return;
    // Our controls carry no meta-object of their own, so Qt's cast cannot tell them apart.
    for (QPushButton* button : findChildren<QPushButton*>())
        if (auto* held = dynamic_cast<TBitBtn*>(button))
            held->EndHold();
}

void TShellForm::BoxOpens() {
    Run(TSendPolicy::Event::BoxOpens);
    EndHeldButtons();
}

void TShellForm::Button1Click() {
    const auto started = Clock::now();
    // START itself is disabled meanwhile, so a click on it made during the wait does not start
    // another.
    auto waited = [&] {
        Button1->setEnabled(false);
        const bool closed = AfterAWait(started);
        Button1->setEnabled(true);
        return closed;
    };
    try {
        Comm1.Open();
    } catch (const std::exception& e) {
        // Closed while START waited: the box would stand alone, so the reason goes where the
        // close step's go.
        if (!waited())
            throw;
        SayOnStandardError(e.what());
        return;
    }
    if (waited())
        return;
    // The line can now set a mount moving: the window must close properly however the program
    // ends.
    CloseWindowsEvenAtExit();
    Button2->setEnabled(true);
    ReceivedText.clear();
    GroupBox1->setEnabled(false);
    GroupBox2->setEnabled(false);
    Panel1->setEnabled(true);
}

// A close asked for while the window's thread waited (the window manager's, a signal's) waits in
// the event queue; behind an error box it would be refused, so it runs now, with what else
// waited (Qt counts the window manager's close among user input, so nothing can be left out).
bool TShellForm::AfterAWait(Clock::time_point started) {
    if (closing_ || Clock::now() - started < kNoticeableWait)
        return Closed();
    return ClosedMeanwhile();
}

bool TShellForm::ClosedMeanwhile() {
    // The display's events reach Qt through a reader thread and two queues: a few rounds.
    for (int round = 0; round < kEventRoundsAfterAWait && !Closed(); ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, kEventsAfterAWaitMs);
    return Closed();
}

void TShellForm::ChooseSpeed(std::int32_t bitsPerSecond) {
    Comm1.SetBaudRate(bitsPerSecond);
    Label4->SetCaption(QString::number(bitsPerSecond) + "bps");
}

void TShellForm::ChoosePort(std::uint8_t number) {
    Comm1.SetPort(number);
    Label3->SetCaption(QString::fromStdString(ComName(number)));
}

void TShellForm::RadioButton1Click() {
    ChooseSpeed(9600);
}
void TShellForm::RadioButton2Click() {
    ChooseSpeed(4800);
}
void TShellForm::RadioButton3Click() {
    ChoosePort(1);
}
void TShellForm::RadioButton4Click() {
    ChoosePort(2);
}
void TShellForm::RadioButton5Click() {
    ChoosePort(3);
}
void TShellForm::RadioButton6Click() {
    ChoosePort(4);
}

void TShellForm::QueueCommand(const QString& Text) {
    if (TSendPolicy::IsStop(Text))
        QueueStop(Text);
    else
        Run(ReportShowing() ? TSendPolicy::Event::QueueBoxOpen : TSendPolicy::Event::Queue, Text);
}

void TShellForm::QueueStop(const QString& Text) {
    // Behind an open box the stop would wait for the user; it goes out now instead.
    Run(ReportShowing() ? TSendPolicy::Event::QueueStopBoxOpen : TSendPolicy::Event::QueueStop,
        Text);
}

void TShellForm::SendTimerFired() {
    Run(ReportShowing() ? TSendPolicy::Event::TimerBoxOpen : TSendPolicy::Event::Timer);
}

void TShellForm::Run(TSendPolicy::Event event, const QString& text) {
    using Event = TSendPolicy::Event;
    Carried run;
    run.started = Clock::now();
    // The line's word first: once it is gone, every event meets a window that knows it.
    if (event != Event::Close && Comm1.LineGone() && policy_.Now() != TSendPolicy::State::LineGone)
        Carry(Event::LineGoes, QString(), run);
    Carry(event, text, run);
    Finish(event, run);
}

void TShellForm::Carry(TSendPolicy::Event event, const QString& text, Carried& run) {
    const TSendPolicy::Outcome row = policy_.On(event);
    const unsigned steps = row.steps;
    const bool stopWaited = policy_.Now() == TSendPolicy::State::StopWaiting;
    if (steps & TSendPolicy::kSendWaiting) {
        if (!TrySend(run)) {
            AfterFailedSend(stopWaited, (steps & TSendPolicy::kPutNew) ? &text : nullptr, run);
            return;
        }
    }
    if (steps & TSendPolicy::kDropWaiting) {
        Timer2->SetEnabled(false);
        Drop(Edit1->text(), WhyNotSent(event), run, EndStuckStop());
    }
    if (steps & TSendPolicy::kPutNew) {
        Edit1->setText(text);
        Timer2->SetEnabled(true);
    }
    if (steps & TSendPolicy::kSendNew) {
        if (!TrySend(run)) {
            AfterFailedSend(true, nullptr, run);
            return;
        }
    }
    if (steps & TSendPolicy::kDropNew)
        Drop(text, WhyNotSent(event), run);
    policy_.Enter(row.next);
    run.tell = run.tell || (steps & TSendPolicy::kTell) != 0;
}

bool TShellForm::TrySend(Carried& run) {
    const bool retry = stopTries_ > 0; // only a stop waits once the line refused it
    run.failedText = Edit1->text();
    try {
        Button2Click();
    } catch (...) {
        run.failure = std::current_exception();
        run.retried = retry;
        if (retry)
            ++stopTries_;
        return false;
    }
    if (retry)
        SayOnStandardError("sent after " + std::to_string(EndStuckStop() + 1) +
                           " tries: " + run.failedText.toStdString());
    return true;
}

int TShellForm::EndStuckStop() {
    return std::exchange(stopTries_, 0);
}

// The send just tried has failed, the command line still holding what it tried; `stop`: that was
// a stop; `unput`: the new text of the row, not yet put.
void TShellForm::AfterFailedSend(bool stop, const QString* unput, Carried& run) {
    using State = TSendPolicy::State;
    if (Comm1.LineGone()) {
        // The loss is news, told once by the row below; the failure itself says nothing more.
        run.failure = nullptr;
        policy_.Enter(State::StopWaiting); // what failed is what waits, to be named as dropped
        if (unput != nullptr)
            Drop(*unput, kLineGone, run);
        Carry(TSendPolicy::Event::LineGoes, QString(), run);
        return;
    }
    if (!stop) {
        policy_.Enter(State::Idle);
        return;
    }
    // A stop on a live line is never given up: it waits for the next tick, with a stop the row
    // had still to put.
    if (stopTries_ == 0) {
        stopTries_ = 1;
        run.stuck = true;
    }
    if (unput != nullptr && TSendPolicy::IsStop(*unput) && !Edit1->text().endsWith(*unput))
        Edit1->setText(Edit1->text() + *unput);
    else if (unput != nullptr && !TSendPolicy::IsStop(*unput))
        Drop(*unput, "the stop before it could not be sent", run);
    Timer2->SetEnabled(true);
    policy_.Enter(State::StopWaiting);
}

const char* TShellForm::WhyNotSent(TSendPolicy::Event event) const {
    if (event == TSendPolicy::Event::Close)
        return "the window closed";
    if (event == TSendPolicy::Event::LineGoes || policy_.Now() == TSendPolicy::State::LineGone)
        return kLineGone;
    return "an error box opened";
}

// Names a text that will not be sent: on standard error, in the trace, and in the box that is
// opening or in the one that tells the line's loss.
void TShellForm::Drop(const QString& text, const char* why, Carried& run, int tries) {
    SayOnStandardError(std::string("not sent") +
                       (tries > 0 ? " after " + std::to_string(tries) + " tries" : "") + ", " +
                       why + ": " + text.toStdString());
    if (TraceOn())
        TraceRefused(ComName(Comm1.Port()), ToAnsi(text.toStdString()), why);
    if (why == kLineGone)
        run.dropped.push_back(text);
    else if (ReportShowing())
        AddToReportDetail("not sent: " + text.toStdString());
}

void TShellForm::Finish(TSendPolicy::Event event, Carried& run) {
    const bool closing = closing_ || event == TSendPolicy::Event::Close;
    // A stop the line refused again says nothing: the box of its first failure and one line on
    // standard error told it, and a word at every tick would be a loop of them. Only the close's
    // own try, the last, says that it is given up (the held buttons' ends come just before it).
    if (run.retried && event != TSendPolicy::Event::Close)
        run.failure = nullptr;
    std::exception_ptr report = run.failure;
    if (run.tell) {
        std::string detail = Comm1.LineGoneDetail() + "\nnothing more is sent on this line";
        for (const QString& text : run.dropped)
            detail += "\nnot sent: " + text.toStdString();
        report = std::make_exception_ptr(ECommReadWriteError(ctfLineGone, detail));
    }
    if (!report)
        return;
    // What came while a send held the window's thread runs now, before any box: a close asked
    // for meanwhile would be refused behind it. While the window closes, nothing is boxed.
    const bool closed = closing || AfterAWait(run.started);
    try {
        std::rethrow_exception(report);
    } catch (const std::exception& e) {
        std::string said = e.what();
        if (!run.tell) {
            said = "not sent";
            if (run.retried) // as the window closes: the stop is given up
                said += " after " + std::to_string(stopTries_) + " tries";
            said += std::string(" (") + e.what() + ")";
            if (run.retried)
                said += ", the window closed";
            else if (run.stuck && !closed)
                said += ", tried again at every tick";
            said += ": " + run.failedText.toStdString();
        }
        // The window is gone: no box any more, but not a word lost either. A failure while a box
        // is open already is not boxed again. A stop that is tried again from now on says so,
        // once.
        const bool box = !closed && (run.tell || !ReportShowing());
        if (!box || run.stuck)
            SayOnStandardError(said);
        if (box)
            throw;
    }
}

void TShellForm::Button2Click() {
    Timer2->SetEnabled(false); // first, so a failing write is reported once, not every 50 ms
    policy_.Sent();
    const std::string bytes = ToAnsi(Edit1->text().toStdString());
    // A stop the line refused already holds the window only briefly: it is tried at every tick.
    const auto limit =
        stopTries_ > 0 ? Comm1.TimeOnTheLine(bytes.size()) + kRetryMargin : kSendLimit;
    motion_.WriteString(bytes, limit); // the keeper hears of a move first
    Timer1->SetEnabled(true);
}

void TShellForm::Button3Click() {
    Timer1->SetEnabled(false);
    const std::string_view shown =
        std::string_view(ReceivedText).substr(0, 2 * kReplyBoxCharacters);
    Edit2->setText(QString::fromStdString(FromAnsi(shown)).left(kReplyBoxCharacters));
    Edit2->setCursorPosition(0);
    ReceivedText.clear();
}

void TShellForm::Comm1CommReceive(TObject*, std::uint16_t Size) {
    // On the watcher thread: read what is waiting, then hand the text to the window's thread.
    std::vector<char> buffer(std::size_t{Size} + 1, '\0');
    try {
        Comm1.Read(buffer.data(), Size);
    } catch (const ECommReadWriteError&) {
        // A read that finds the line gone is the line's loss: the watcher's next wait fails at
        // once and tells it (Comm1CommLineGone), one box for it alone.
        if (Comm1.LineGone())
            return;
        throw;
    }
    std::string text = ChunkText(buffer.data(), Size);
    // While the window's thread is held the chunks wait in its queue; beyond the bound they are
    // dropped and counted, and what the reply box shows is the beginning of a gathering anyway.
    if (handOver_.load() + text.size() > kHandOverLimit) {
        handOverDropped_ += text.size();
        return;
    }
    handOver_ += text.size();
    QMetaObject::invokeMethod(
        this,
        [this, text = std::move(text)] {
            handOver_ -= text.size();
            if (Closed())
                return;
            if (const std::uint64_t dropped = handOverDropped_.exchange(0))
                SayOnStandardError(std::to_string(dropped) +
                                   " received bytes dropped: the window was held up");
            Timer1->SetEnabled(true);
            ReceivedText += text;
        },
        Qt::QueuedConnection);
}

void TShellForm::Comm1CommLineGone(TObject*) {
    // On the watcher thread: the window's thread tells it, once, as a send that found it would.
    QMetaObject::invokeMethod(
        this, [this] { Guarded([this] { Run(TSendPolicy::Event::LineGoes); }); },
        Qt::QueuedConnection);
}
