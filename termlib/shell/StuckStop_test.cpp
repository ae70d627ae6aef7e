// A stop the line refused while the line stays stuck and is still there: a TCP server that stops
// reading, a terminal at 4800 bit/s whose output is stopped. The first failure is one box; the
// stop is then tried again at every tick, each try holding the window's thread only briefly,
// with no box and no word per tick; it goes out once the far end reads again, and is given up,
// with one line, only at the close or when the line goes. The send timer is fired by the test
// where real time is not needed; each case prints what it measured.
#include "platform/ui/Application.h"
#include "termlib/shell/SharedCommands.h"
#include "testkit/LinkKit.h"
#include "testkit/WindowFault.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <termios.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

enum class Far { ServerStopsReading, TerminalStopped };

std::string Name(Far far) {
    return far == Far::ServerStopsReading ? "ServerStopsReading" : "TerminalStopped";
}

// How often `part` occurs in `text`.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct StuckStop : WindowFault {
    TcpFarEnd server;
    bool tcp = true;
    QPushButton* up = nullptr;

    // The window on that far end, a jog button pressed and its move read by the far end.
    void Begin(Far far) {
        tcp = far == Far::ServerStopsReading;
        if (tcp)
            server.UseAs(1);
        MakeWindow(AddTestJogPad);
        if (!tcp) // the slower speed
            QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        Start();
        if (tcp)
            server.Accept();
        up = form->findChild<QPushButton*>("BitBtn1");
        QTest::mousePress(up, Qt::LeftButton);
        Guarded(form->Timer2->OnTimer);
        ASSERT_EQ(Read(300ms), shared::kMoveNorth);
    }
    // What the far end reads until a quiet spell.
    std::string Read(std::chrono::milliseconds quiet) {
        std::string got;
        for (std::string more = "x"; !more.empty(); got += more)
            more = tcp ? server.Receive(1 << 20, quiet) : line.ReceiveAll(quiet);
        return got;
    }
    // The far end takes nothing more: the server stops reading, its window full; the terminal's
    // output is stopped (as by an XOFF).
    void Stall() {
        if (tcp)
            ASSERT_TRUE(WriteUntilStuck(form->Comm1));
        else
            tcflow(DescriptorOn(line.Path(), line.Master()), TCOOFF);
    }
    // It reads again; what the stall held back is read and returned.
    std::string ReadAgain() {
        if (!tcp)
            tcflow(DescriptorOn(line.Path(), line.Master()), TCOON);
        return Read(300ms);
    }
    // The button is released and the send timer fires: the stop's first try fails, its box
    // opens. How long that held the window's thread.
    double ReleaseAndFail() {
        QTest::mouseRelease(up, Qt::LeftButton);
        const auto start = Clock::now();
        Guarded(form->Timer2->OnTimer);
        return Ms(Clock::now() - start);
    }
    // How many ticks a test may spend on the stuck line. A server that has taken nothing for 8 s
    // counts as gone (the line's time-out on unacknowledged data also ends the probes of a full
    // window), and the stall and the first try have used half of that already.
    int Ticks(int wanted) const { return tcp ? std::min(wanted, 10) : wanted; }
    std::int32_t Code() const { return tcp ? ctfQueueStuck : ctfPartialWrite; }
    std::string Box() const { return "入出力エラー ErrorCode = " + std::to_string(Code()); }
};

struct StuckStopOn : StuckStop, ::testing::WithParamInterface<Far> {};

} // namespace

// Many ticks on the stuck line: each holds the window's thread briefly, none opens a box or says
// a word; the stop still waits, and goes out once the far end reads again, with one line.
TEST_P(StuckStopOn, IsTriedAgainBrieflyAndQuietlyUntilItGoesOut) {
    onReport = [] { RunModalHooks(); }; // as the real box does before it opens
    Begin(GetParam());
    Stall();
    CaughtStderr err;
    const double first = ReleaseAndFail();
    ASSERT_EQ(reports, std::vector<std::string>{Box()});
    double longest = 0;
    const int ticks = Ticks(30);
    for (int tick = 0; tick < ticks; ++tick) {
        ASSERT_TRUE(form->Timer2->Enabled()) << "tick " << tick;
        const auto start = Clock::now();
        Guarded(form->Timer2->OnTimer);
        longest = std::max(longest, Ms(Clock::now() - start));
    }
    std::cout << Name(GetParam()) << ": the first try and its box's opening held the window "
              << first << " ms; each retry at most " << longest << " ms over " << ticks
              << " ticks\n";
    EXPECT_EQ(reports, std::vector<std::string>{Box()});
    EXPECT_LT(longest, 700.0); // its bound: some 100 ms; it was the whole send's 1 to 2 s
    EXPECT_TRUE(form->Timer2->Enabled());
    EXPECT_EQ(form->Edit1->text(), shared::kStopNorth);
    // One line as the retrying begins, none per tick.
    const std::string said = err.Text();
    EXPECT_EQ(Count(said, shared::kStopNorth), 1u) << said;
    EXPECT_NE(said.find("tried again at every tick"), std::string::npos) << said;

    // The far end reads again: at the next ticks, the stop goes out, once.
    std::string read = ReadAgain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Timer2->Enabled(); }));
    read += Read(300ms);
    EXPECT_EQ(Count(read, shared::kStopNorth), 1u);
    EXPECT_TRUE(read.ends_with(shared::kStopNorth)) << read.substr(read.size() - 20);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_NE(err.Text().find(std::string(" tries: ") + shared::kStopNorth), std::string::npos)
        << err.Text();
}

// The real box, its OK pressed while the stop is tried again behind it at the real timer's pace:
// the window answers at once, and once the box is gone no second one comes.
TEST_P(StuckStopOn, TheBoxAnswersAtOnceAndNoSecondComes) {
    Begin(GetParam());
    Stall();
    std::atomic<bool> shown{false};
    InstallErrorReport([&](const std::string& message) {
        reports.push_back(message);
        QTimer::singleShot(0, [&] { shown = true; }); // the box's own loop runs
        ShowErrorBox(message);
    });
    // Events posted from another thread as a user's clicks arrive: how late each one runs, from
    // the moment the box first answered; the last presses OK.
    std::mutex mutex;
    std::vector<double> late;
    double okLate = -1;
    std::atomic<bool> done{false};
    std::thread user([&] {
        while (!shown && !done)
            std::this_thread::sleep_for(10ms);
        // A few clicks, then OK until the box has gone.
        const int clicks = Ticks(20);
        for (int i = 0; !done; ++i) {
            std::this_thread::sleep_for(i < clicks ? 97ms : 500ms); // out of step with the timer
            const auto posted = Clock::now();
            const bool ok = i >= clicks;
            QMetaObject::invokeMethod(
                qApp,
                [&, posted, ok] {
                    std::lock_guard lock(mutex);
                    const double ms = Ms(Clock::now() - posted);
                    if (!ok) {
                        late.push_back(ms);
                    } else if (auto* box =
                                   qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                        okLate = ms;
                        box->button(QMessageBox::Ok)->click();
                    }
                },
                Qt::QueuedConnection);
        }
    });
    form->Timer2->SetInterval(50);
    CaughtStderr err;
    ReleaseAndFail(); // returns when the box's OK was pressed
    done = true;
    user.join();
    ASSERT_EQ(reports, std::vector<std::string>{Box()});
    const double longest = late.empty() ? -1 : *std::max_element(late.begin(), late.end());
    std::cout << Name(GetParam()) << ": behind the box, a click waited at most " << longest
              << " ms; its OK answered after " << okLate << " ms\n";
    EXPECT_LT(longest, 700.0);
    EXPECT_GE(okLate, 0.0);
    EXPECT_LT(okLate, 700.0);

    // No second box while the line stays stuck, at the real timer's pace.
    InstallErrorReport([&](const std::string& message) { reports.push_back(message); });
    QTest::qWait(tcp ? 300 : 1000);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(form->Timer2->Enabled());
    ReadAgain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Timer2->Enabled(); }));
    EXPECT_TRUE(Read(300ms).ends_with(shared::kStopNorth));
    EXPECT_EQ(reports.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, StuckStopOn,
                         ::testing::Values(Far::ServerStopsReading, Far::TerminalStopped),
                         [](const auto& info) { return Name(info.param); });

namespace {

enum class End { WindowCloses, LineGoes };

struct Ending {
    Far far;
    End end;
};

std::string Name(const Ending& e) {
    return Name(e.far) + (e.end == End::WindowCloses ? "WindowCloses" : "LineGoes");
}

struct StuckStopEnds : StuckStop, ::testing::WithParamInterface<Ending> {};

} // namespace

// A stuck stop is given up only when nothing more can be done: the window closes (within its
// bound, the stop tried once more) or the line goes (its own one box). Each says so in one line,
// with how often the stop was tried.
TEST_P(StuckStopEnds, OnlyAtTheCloseOrWhenTheLineGoes) {
    onReport = [] { RunModalHooks(); };
    Begin(GetParam().far);
    Stall();
    CaughtStderr err;
    ReleaseAndFail();
    for (int tick = 0; tick < 5; ++tick)
        Guarded(form->Timer2->OnTimer);
    ASSERT_EQ(reports, std::vector<std::string>{Box()});
    if (GetParam().end == End::WindowCloses) {
        // Another jog button held meanwhile: its move waits behind the stuck stop and is
        // dropped; the close ends the hold, whose stop joins the stuck one, and the close's own
        // try says, once, that both are given up.
        QTest::mousePress(form->findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
        const auto start = Clock::now();
        form->close();
        const double ms = Ms(Clock::now() - start);
        std::cout << Name(GetParam()) << ": closed after " << ms << " ms\n";
        EXPECT_FALSE(form->Comm1.IsOpen());
        EXPECT_LT(ms, 3000.0); // bound 2 s, the stop's last try included
        const std::string said = err.Text();
        EXPECT_EQ(Count(said, "the window closed"), 1u) << said;
        EXPECT_NE(said.find(std::string("tries (") + Box() +
                            "), the window closed: " + shared::kStopNorth + shared::kStopSouth),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find(std::string("not sent, the stop before it could not be sent: ") +
                            shared::kMoveSouth),
                  std::string::npos)
            << said;
        EXPECT_EQ(reports.size(), 1u);
        return;
    }
    if (tcp)
        server.Reset();
    else
        line.HangUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[1], "入出力エラー ErrorCode = -5");
    EXPECT_NE(err.Text().find(std::string("tries, the line is gone: ") + shared::kStopNorth),
              std::string::npos)
        << err.Text();
    QTest::qWait(200);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_FALSE(form->Timer2->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Faults, StuckStopEnds,
                         ::testing::Values(Ending{Far::ServerStopsReading, End::WindowCloses},
                                           Ending{Far::ServerStopsReading, End::LineGoes},
                                           Ending{Far::TerminalStopped, End::WindowCloses},
                                           Ending{Far::TerminalStopped, End::LineGoes}),
                         [](const auto& info) { return Name(info.param); });
