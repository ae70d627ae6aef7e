// Every order of events the window can meet, on the real window with a pseudo-terminal as the far
// end: each sequence of up to six events from the set below, each on a fresh window, with the
// timers and handlers driven directly (no real time passes between events, the timers' own
// intervals are an hour). After each event five properties are checked:
//
//  (a) with every button up and no box open, every jog move written is followed by a stop for
//      it, written or waiting to go at the next tick, unless the line is gone; and a stop on a
//      live line is never dropped;
//  (b) every command queued is written or named as dropped, and none but a stop waits behind an
//      open box;
//  (c) one box per failure, and one per stuck stop: a stop the stalled line refused is tried
//      again at every tick with no box and no word, but one line as the retrying begins and one
//      as it ends;
//  (d) nothing is written after the close;
//  (e) while no box, failure or close came, only the last text queued in a period is written,
//      a stop is never replaced, and a tap sends only the stop.
//
// A box is open for the events that follow it until "box closes": the report runs them, as the
// box's own event loop would. A failed send is the line stalling (its output stopped, under a
// wait bound that has passed, so every write fails at once with ErrorCode -6, the line still
// there) as the send timer fires; it stays stalled until "the line moves again", the close, or
// the end of the sequence (a close on a stalled line waits for real, up to its 2 s: that is
// StuckStop_test's). The line going is the far end hanging up.
#include "JogPad.h"
#include "SendPolicy.h"
#include "platform/core/Deadline.h"
#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "testkit/LinkKit.h"
#include "testkit/PtyPair.h"
#include "testkit/TestLayout.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

enum class Ev {
    JogPress,
    JogRelease,
    MoveButton,
    StopButton,
    OtherButton,
    Timer,
    BoxOpens,
    BoxCloses,
    SendFails,
    LineMoves,
    LineGoes,
    Close,
};
constexpr Ev kEvents[] = {Ev::JogPress,    Ev::JogRelease, Ev::MoveButton, Ev::StopButton,
                          Ev::OtherButton, Ev::Timer,      Ev::BoxOpens,   Ev::BoxCloses,
                          Ev::SendFails,   Ev::LineMoves,  Ev::LineGoes,   Ev::Close};

const char* Name(Ev e) {
    switch (e) {
    case Ev::JogPress:
        return "jog press";
    case Ev::JogRelease:
        return "jog release";
    case Ev::MoveButton:
        return "move button";
    case Ev::StopButton:
        return "stop button";
    case Ev::OtherButton:
        return "other button";
    case Ev::Timer:
        return "send timer fires";
    case Ev::BoxOpens:
        return "box opens";
    case Ev::BoxCloses:
        return "box closes";
    case Ev::SendFails:
        return "a send fails";
    case Ev::LineMoves:
        return "the line moves again";
    case Ev::LineGoes:
        return "the line goes";
    case Ev::Close:
        return "close";
    }
    return "?";
}

std::string Describe(const std::vector<Ev>& events) {
    std::string text;
    for (Ev e : events)
        text += std::string(text.empty() ? "" : ", ") + Name(e);
    return text;
}

constexpr int kLongest = 6;
const QString kJogMove = "#:Mn#";
const QString kJogStop = "#:Qn#";
const QString kMove = "#:Me#";    // a move button's command: a click, not a hold
const QString kStopAll = "#:Q#";  // the stop button's
const QString kOther = "#:GR#";   // any other command
const char kBoxMessage[] = "box"; // the message of a box the test opens itself

// Standard error of the process, caught in memory for the whole test: each window's lines are
// read from where its sequence began.
class StderrInMemory {
public:
    StderrInMemory() : fd_(memfd_create("stderr", MFD_CLOEXEC)), saved_(dup(STDERR_FILENO)) {
        dup2(fd_, STDERR_FILENO);
    }
    ~StderrInMemory() {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        close(fd_);
    }
    off_t Size() const { return lseek(fd_, 0, SEEK_END); }
    std::string Since(off_t from) const {
        std::string text(static_cast<std::size_t>(std::max<off_t>(Size() - from, 0)), '\0');
        const ssize_t n = pread(fd_, text.data(), text.size(), from);
        text.resize(static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        return text;
    }

private:
    int fd_;
    int saved_;
};

// A started window on a pseudo-terminal of its own, its timers' own intervals an hour, so only
// the test fires them.
struct Window {
    Window() {
        line->UseAs(1);
        AddTestJogPad(*form);
        form->Timer1->SetInterval(3'600'000);
        form->Timer2->SetInterval(3'600'000);
        jog = form->findChild<TBitBtn*>("BitBtn1");
        form->Button1Click();
        near = DescriptorOn(line->Path(), line->Master());
    }
    // After a sequence that left the line and the window there: back to nothing waiting, by the
    // window's own events (the button released, the send timer fired), what went out read.
    // False when that did not come about.
    bool BackToIdle() {
        bool reported = false;
        InstallErrorReport([&](const std::string&) { reported = true; });
        if (jog->isDown())
            QTest::mouseRelease(jog, Qt::LeftButton);
        for (int i = 0; i < 3 && form->Timer2->Enabled(); ++i)
            Guarded(form->Timer2->OnTimer);
        char buffer[4096];
        while (read(line->Master(), buffer, sizeof buffer) > 0) {
        }
        SetExceptionReport(nullptr);
        return !reported && !form->Timer2->Enabled() && !jog->isDown();
    }

    std::unique_ptr<PtyPair> line = std::make_unique<PtyPair>();
    std::unique_ptr<TShellForm> form = std::make_unique<TShellForm>(kTestLayout);
    TBitBtn* jog = nullptr;
    int near = -1;
};

// One sequence on a window that starts with nothing waiting. Fails with the sequence named at
// the first property that does not hold, and says which events could come next.
class Trial {
public:
    Trial(Window& window, std::vector<Ev> events, const StderrInMemory& err)
        : events_(std::move(events)), err_(err), errFrom_(err.Size()), line_(window.line),
          form_(window.form), jog_(window.jog), near_(window.near) {
        InstallErrorReport([this](const std::string& message) { BoxShows(message); });
        if (!form_->Comm1.IsOpen())
            Fail("the window did not start");
    }
    ~Trial() { SetExceptionReport(nullptr); }
    // Whether the window can take the next sequence: the line and the window are still there.
    bool LeftTheWindow() const { return ok_ && !closed_ && !hungUp_; }

    // Runs the events, checking after each; then lets what waits go (boxes closed, the send
    // timer fired) and checks once more. False at the first property that fails.
    bool Run() {
        RunEvents();
        HoldTheLine(false); // the far end reads again: a stop that waited goes out
        for (int i = 0; i < 3 && ok_ && !closed_ && form_->Timer2->Enabled(); ++i)
            Apply(Ev::Timer);
        // The line's loss is told once, naming the line.
        if (ok_ && hungUp_ && !closed_) {
            const auto told = std::count_if(boxes_.begin(), boxes_.end(), [](const std::string& b) {
                return b.rfind("入出力エラー ErrorCode = -5\nCOM1: ", 0) == 0;
            });
            if (told != 1)
                Fail("(c) the line went and was told " + std::to_string(told) + " times");
        }
        return ok_;
    }
    // The events that could have come next, in the state the window was in when the sequence's
    // events ran out (inside the boxes still open then).
    const std::vector<Ev>& Next() const { return next_events_; }
    const std::string& Failure() const { return failure_; }

private:
    std::vector<Ev> Possible() const {
        std::vector<Ev> next;
        if (closed_ || !ok_)
            return next;
        const bool armed = form_->Timer2->Enabled();
        for (Ev e : kEvents) {
            bool can = true;
            switch (e) {
            case Ev::JogPress: // a modal box takes the mouse and the keys
                can = depth_ == 0 && !jog_->isDown();
                break;
            case Ev::JogRelease:
                can = depth_ == 0 && jog_->isDown();
                break;
            case Ev::MoveButton:
            case Ev::StopButton:
            case Ev::OtherButton:
                can = depth_ == 0;
                break;
            case Ev::Timer:
                can = armed;
                break;
            case Ev::BoxOpens:
                can = depth_ < 2;
                break;
            case Ev::BoxCloses:
                can = depth_ > 0;
                break;
            case Ev::SendFails:
                can = armed && !hungUp_ && !holding_;
                break;
            case Ev::LineMoves:
                can = holding_ && !hungUp_;
                break;
            case Ev::LineGoes:
                can = !hungUp_;
                break;
            case Ev::Close: // by the window manager, or a signal while a box is open
                break;
            }
            if (can)
                next.push_back(e);
        }
        return next;
    }

    struct Before {
        Ev event;
        QString waiting; // the text that waited for the send timer, or ""
        std::size_t written;
        std::size_t stderrSize;
        std::size_t boxes;
        bool held;  // the line stalled
        bool stuck; // a stop the stalled line refused waited
    };

    // The events up to the next "box closes" (which ends the box this level runs in) or the end.
    void RunEvents() {
        while (ok_ && !closed_ && next_ < events_.size()) {
            const Ev e = events_[next_++];
            if (e == Ev::BoxCloses)
                return;
            Apply(e);
        }
        if (next_ == events_.size() && !nextKnown_) {
            nextKnown_ = true;
            if (events_.size() < static_cast<std::size_t>(kLongest))
                next_events_ = Possible();
        }
    }

    QString Waiting() const { return form_->Timer2->Enabled() ? form_->Edit1->text() : QString(); }

    void Apply(Ev e) {
        before_ =
            Before{e, Waiting(), written_.size(), Stderr().size(), boxes_.size(), holding_, stuck_};
        const std::size_t opened = opened_;
        switch (e) {
        case Ev::JogPress:
            QTest::mousePress(jog_, Qt::LeftButton);
            Queued(kJogMove);
            break;
        case Ev::JogRelease:
            QTest::mouseRelease(jog_, Qt::LeftButton);
            Queued(kJogStop);
            break;
        case Ev::MoveButton:
            Click(kMove);
            break;
        case Ev::StopButton:
            Click(kStopAll);
            break;
        case Ev::OtherButton:
            Click(kOther);
            break;
        case Ev::Timer:
            if (clean_)
                ModelTimer();
            Guarded(form_->Timer2->OnTimer);
            break;
        case Ev::BoxOpens:
            Guarded([] { throw Exception(kBoxMessage); });
            break;
        case Ev::SendFails:
            HoldTheLine(true);
            failed_ = true;
            Guarded(form_->Timer2->OnTimer);
            break;
        case Ev::LineMoves:
            HoldTheLine(false);
            break;
        case Ev::LineGoes:
            LineGoes();
            break;
        case Ev::Close:
            HoldTheLine(false);
            form_->close();
            Drain();
            closed_ = true;
            writtenAtClose_ = written_.size();
            break;
        case Ev::BoxCloses:
            break;
        }
        Drain();
        if (opened_ == opened)
            CheckEvent(); // else the box that opened checked it as it opened
        CheckState();
    }

    void Click(const QString& command) {
        Guarded([&] { form_->QueueCommand(command); });
        Queued(command);
    }
    void Queued(const QString& text) {
        queued_.push_back(text);
        if (clean_)
            Model(text);
    }

    // The far end stops taking bytes and the write bound has passed: the next write fails at
    // once, the line still there.
    void HoldTheLine(bool hold) {
        if (hold == holding_ || closed_)
            return;
        holding_ = hold;
        tcflow(near_, hold ? TCOOFF : TCOON);
        form_->Comm1.LimitWaits(hold ? Deadline::In(0ms) : Deadline::Never());
    }

    // The far end hangs up; the watcher's word reaches the window thread, which tells the loss
    // in a box (unless it has been told already).
    void LineGoes() {
        Drain();
        line_->HangUp();
        hungUp_ = true;
        const std::size_t opened = opened_;
        const auto giveUp = std::chrono::steady_clock::now() + 5s;
        while (opened_ == opened && std::chrono::steady_clock::now() < giveUp) {
            QCoreApplication::sendPostedEvents();
            if (form_->Comm1.LineGone() && LossTold())
                break;
            std::this_thread::yield();
        }
    }
    bool LossTold() const {
        return std::any_of(boxes_.begin(), boxes_.end(), [](const std::string& b) {
            return b.rfind("入出力エラー ErrorCode = -5\n", 0) == 0;
        });
    }

    // What the far end has read so far; a read that finds nothing first lets the pseudo-terminal
    // hand over all the near end wrote.
    void Drain() {
        if (hungUp_)
            return;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(line_->Master(), buffer, sizeof buffer);
            if (n <= 0)
                break;
            written_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    std::string Stderr() const { return err_.Since(errFrom_); }

    // The report: a box opens, and the events up to "box closes" run while it is open.
    void BoxShows(const std::string& message) {
        RunModalHooks(); // as the real box does before it opens
        boxes_.push_back(message + "\n" + ReportDetail());
        ++opened_;
        ++depth_;
        Drain();
        CheckEvent();
        CheckState();
        RunEvents();
        --depth_;
    }

    void Fail(const std::string& what) {
        if (!ok_)
            return;
        ok_ = false;
        std::ostringstream text;
        text << what << "\n  after: " << Describe({events_.begin(), events_.begin() + next_})
             << "\n  written: " << written_ << "\n  boxes:";
        for (const std::string& b : boxes_)
            text << " [" << b << "]";
        text << "\n  standard error: " << Stderr();
        failure_ = text.str();
    }

    bool LineGone() const { return hungUp_ || form_->Comm1.LineGone(); }

    // (b) for the event just run: what waited before it was written, named, failed with a box,
    // still waits, or (a period's rule) was replaced by a later text with no box open.
    void CheckEvent() {
        const std::string said = Stderr().substr(before_.stderrSize);
        // (a), (b): a stop on a live line is never dropped (a line that names it as not sent
        // says it is tried again).
        if (!LineGone() && !closed_)
            for (const std::string& line : Lines(said))
                for (const QString& stop : {kJogStop, kStopAll})
                    if (line.find("not sent") != std::string::npos &&
                        line.ends_with(": " + stop.toStdString()) &&
                        line.find("tried again") == std::string::npos)
                        Fail("(a) the stop \"" + stop.toStdString() +
                             "\" was dropped on a live line");
        CheckStuckStop(said);
        const QString w = before_.waiting;
        if (w.isEmpty() || (closed_ && before_.event != Ev::Close))
            return;
        const std::string text = w.toStdString();
        const std::string now = written_.substr(before_.written);
        const bool written = now.find(text) != std::string::npos;
        const bool named = said.find(text) != std::string::npos;
        const bool boxed = boxes_.size() > before_.boxes;
        const bool waits = Waiting().contains(w);
        const bool queue = before_.event == Ev::JogPress || before_.event == Ev::JogRelease ||
                           before_.event == Ev::MoveButton || before_.event == Ev::StopButton ||
                           before_.event == Ev::OtherButton;
        // Within its period a command gives way to the text queued after it, and to a stop that
        // a hold's end put in its place (the close's, a box's): a tap sends only the stop.
        const bool stopWritten = now.find("#:Q") != std::string::npos;
        const bool replaced = !TSendPolicy::IsStop(w) && ((queue && depth_ == 0) || stopWritten);
        if (!(written || named || boxed || waits || replaced))
            Fail("(b) \"" + text + "\" waited and was neither written nor named");
        if (TSendPolicy::IsStop(w) && queue && !written && !(LineGone() && named) && !waits)
            Fail("(b) the stop \"" + text + "\" was replaced");
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static std::size_t Count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    // (c) for the event just run: a failed send's box comes only where a send can fail first,
    // on a stalled line with no stop stuck, and one at most. A stop the stalled line refused
    // (stuck) is tried again with no box and no word, but one line as that begins and one as it
    // ends: sent, or given up as the line went.
    void CheckStuckStop(const std::string& said) {
        std::size_t failures = 0;
        for (std::size_t i = before_.boxes; i < boxes_.size(); ++i)
            failures += boxes_[i].rfind("入出力エラー ErrorCode = -6\n", 0) == 0 ? 1 : 0;
        const bool held = before_.held || holding_;
        if (failures > 1 || (failures > 0 && (!held || before_.stuck)))
            Fail("(c) a box for a failed send where none could fail for the first time");
        if (before_.stuck && !closed_ && said.find("ErrorCode = -6") != std::string::npos)
            Fail("(c) a stuck stop's try again said a word");
        const bool live = !closed_ && !LineGone();
        const bool stopWaits = TSendPolicy::IsStop(Waiting()) || Waiting().startsWith("#:Q");
        const bool refused = failures > 0 || said.find("ErrorCode = -6") != std::string::npos;
        const bool wentOut =
            before_.stuck && written_.substr(before_.written).find(before_.waiting.toStdString()) !=
                                 std::string::npos;
        const bool stuck =
            live && stopWaits && ((before_.stuck && !wentOut) || (!before_.stuck && refused));
        const std::size_t begins = Count(said, "tried again at every tick");
        if (begins != (stuck && !before_.stuck ? 1u : 0u))
            Fail("(c) the retrying of a stuck stop was said " + std::to_string(begins) +
                 " times as it began");
        if (wentOut && Count(said, "sent after ") != 1)
            Fail("(c) a stuck stop went out without one line saying so");
        if (before_.stuck && !stuck && !wentOut && LineGone() &&
            said.find(" tries, the line is gone: ") == std::string::npos)
            Fail("(c) a stuck stop was given up as the line went without one line saying so");
        stuck_ = stuck;
    }

    void CheckState() {
        if (!ok_)
            return;
        const QString waiting = Waiting();
        // (b) nothing but a stop waits behind an open box.
        if (depth_ > 0 && !waiting.isEmpty() && !TSendPolicy::IsStop(waiting) &&
            !waiting.startsWith("#:Q"))
            Fail("(b) \"" + waiting.toStdString() + "\" waits behind an open box");
        // (a) with every button up and no box open.
        if (depth_ == 0 && !jog_->isDown() && !closed_ && !LineGone()) {
            const auto move = written_.rfind(kJogMove.toStdString());
            if (move != std::string::npos) {
                const std::string after = written_.substr(move);
                const bool stopped = after.find(kJogStop.toStdString()) != std::string::npos ||
                                     after.find(kStopAll.toStdString()) != std::string::npos;
                const bool goes = waiting.contains(kJogStop) || waiting.contains(kStopAll);
                if (!stopped && !goes)
                    Fail("(a) the jog move went out and no stop follows it");
            }
        }
        // (c) each box the test opened, a failed send's (checked as it came), one for the line
        // gone, nothing else.
        std::size_t lost = 0;
        for (const std::string& b : boxes_) {
            if (b.rfind("入出力エラー ErrorCode = -5\n", 0) == 0)
                ++lost;
            else if (b.rfind("入出力エラー ErrorCode = -6\n", 0) != 0 &&
                     b.rfind(kBoxMessage + std::string("\n"), 0) != 0)
                Fail("(c) a box no failure explains: " + b);
        }
        if (lost > 1)
            Fail("(c) the line's loss was reported more than once");
        // (d) nothing is written after the close.
        if (closed_ && written_.size() != writtenAtClose_)
            Fail("(d) something was written after the close");
        // (e) while nothing else came, what is written is what the period's rule gives.
        clean_ = clean_ && boxes_.empty() && !failed_ && !closed_ && !hungUp_;
        if (clean_ && written_ != model_)
            Fail("(e) written \"" + written_ + "\" where the period's rule gives \"" + model_ +
                 "\"");
    }

    // Part of the period's rule: within a period the last text queued wins, but a stop waiting
    // when the next text is queued is written first; the send timer writes what waits.
    void Model(const QString& text) {
        if (modelWaiting_ && TSendPolicy::IsStop(*modelWaiting_))
            model_ += modelWaiting_->toStdString();
        modelWaiting_ = text;
    }

    std::vector<Ev> events_;
    std::size_t next_ = 0;
    const StderrInMemory& err_;
    off_t errFrom_;
    std::unique_ptr<PtyPair>& line_;
    std::unique_ptr<TShellForm>& form_;
    TBitBtn* jog_;
    int near_;
    bool ok_ = true;
    std::string failure_;
    std::string written_;
    std::size_t writtenAtClose_ = 0;
    std::vector<std::string> boxes_;
    std::vector<QString> queued_;
    std::size_t opened_ = 0;
    int depth_ = 0;
    bool holding_ = false;
    bool stuck_ = false; // a stop the stalled line refused waits to be tried again
    bool hungUp_ = false;
    bool failed_ = false;
    bool closed_ = false;
    bool clean_ = true;
    Before before_{};
    std::string model_;
    std::optional<QString> modelWaiting_;
    bool nextKnown_ = false;
    std::vector<Ev> next_events_;

    // The send timer, in the model: what waits is written.
    void ModelTimer() {
        if (modelWaiting_)
            model_ += modelWaiting_->toStdString();
        modelWaiting_.reset();
    }
};

// The events a sequence can begin with, on a fresh window; the sequences are explored in one
// share for each, so that ctest runs the shares side by side (they mostly wait for the line).
constexpr Ev kFirstEvents[] = {Ev::JogPress, Ev::MoveButton, Ev::StopButton, Ev::OtherButton,
                               Ev::BoxOpens, Ev::LineGoes,   Ev::Close};

// Depth first, every sequence that begins with `first`: each prefix is run on a window that
// starts with nothing waiting (a fresh one, or the last one when its sequence left it so) and
// says which events can follow it.
std::string Explore(Ev first, std::size_t& sequences) {
    StderrInMemory err;
    std::unique_ptr<Window> window = std::make_unique<Window>();
    {
        // The empty sequence, which every share runs: it shows which events can begin one.
        Trial empty(*window, {}, err);
        ++sequences;
        if (!empty.Run())
            return empty.Failure();
        const std::vector<Ev>& can = empty.Next();
        if (std::find(can.begin(), can.end(), first) == can.end())
            return std::string("no sequence begins with \"") + Name(first) + "\"";
        const std::vector<Ev> all(std::begin(kFirstEvents), std::end(kFirstEvents));
        if (can != all)
            return "the events that can begin a sequence are not the shares'";
        if (!empty.LeftTheWindow() || !window->BackToIdle())
            window.reset();
    }
    std::vector<std::vector<Ev>> todo = {{first}};
    while (!todo.empty()) {
        std::vector<Ev> events = std::move(todo.back());
        todo.pop_back();
        if (!window)
            window = std::make_unique<Window>();
        Trial trial(*window, events, err);
        ++sequences;
        if (!trial.Run())
            return trial.Failure();
        const std::vector<Ev>& next = trial.Next();
        for (auto it = next.rbegin(); it != next.rend(); ++it) {
            std::vector<Ev> longer = events;
            longer.push_back(*it);
            todo.push_back(std::move(longer));
        }
        if (!trial.LeftTheWindow() || !window->BackToIdle())
            window.reset();
    }
    return "";
}

const char kInside[] = "QIRA_EVERY_ORDER_INSIDE";

std::string ThisTest() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "." + test->name();
}

// Each window's START looks through every process for one that holds the line: on a busy
// machine that look alone takes milliseconds, and thousands of windows here need one each. In a
// process namespace of its own (util-linux's unshare; for a user, in a user namespace too) it
// sees this test alone. The run there is this same test; where no namespace can be had, it runs
// here. False when it did not run there.
bool RanInAProcessNamespaceOfItsOwn() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0 || access("/usr/bin/unshare", X_OK) != 0)
        return false;
    self[n] = '\0';
    const std::string command = std::string(kInside) + "=1 /usr/bin/unshare " +
                                (geteuid() != 0 ? "--user --map-root-user " : "") +
                                "--pid --fork --mount-proc " + self +
                                " --gtest_filter=" + ThisTest() + " 2>&1";
    std::FILE* inner = popen(command.c_str(), "r");
    if (inner == nullptr)
        return false;
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, inner) != nullptr)
        output += buffer;
    const int status = pclose(inner);
    // The run inside says how many sequences it ran; without that it never started.
    if (output.find(" sequences of up to ") == std::string::npos)
        return false;
    std::cout << output;
    EXPECT_EQ(status, 0) << "the run in its own process namespace failed (above)";
    return true;
}

} // namespace

struct EveryOrderOfEvents : testing::TestWithParam<Ev> {};

TEST_P(EveryOrderOfEvents, KeepsTheStopFirstAndEveryCommandAccountedFor) {
    if (std::getenv(kInside) == nullptr && RanInAProcessNamespaceOfItsOwn())
        return;
    const auto start = std::chrono::steady_clock::now();
    std::size_t sequences = 0;
    const std::string failure = Explore(GetParam(), sequences);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << sequences << " sequences of up to " << kLongest << " events, the first \""
              << Name(GetParam()) << "\", in " << seconds << " s\n";
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(FirstEvent, EveryOrderOfEvents, testing::ValuesIn(kFirstEvents),
                         [](const testing::TestParamInfo<Ev>& info) {
                             std::string name; // "box opens" as BoxOpens
                             bool start = true;
                             for (const char c : std::string(Name(info.param))) {
                                 if (c != ' ')
                                     name += start ? static_cast<char>(std::toupper(c)) : c;
                                 start = c == ' ';
                             }
                             return name;
                         });
