// The stop first: what the window sends, holds back or drops when it closes, when a box opens and
// when the line fails, and how long the close may take on a line that takes nothing.
#include "platform/core/LineTrace.h"
#include "platform/ui/Application.h"
#include "termlib/shell/SharedCommands.h"
#include "testkit/LinkKit.h"
#include "testkit/WindowFault.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

struct CloseCase {
    const char* queued;
    const char* written; // what reaches the line as the window goes
};

struct CloseJustAfterQueueing : WindowFault, ::testing::WithParamInterface<CloseCase> {};

} // namespace

// A command clicked just before the window closes would not have gone had the window closed a
// moment earlier: only a stop is written; anything else is named on standard error.
TEST_P(CloseJustAfterQueueing, OnlyAStopIsWritten) {
    MakeWindow();
    Start();
    CaughtStderr err;
    form->QueueCommand(GetParam().queued);
    form->close();
    EXPECT_EQ(line.ReceiveAll(200ms), GetParam().written);
    const bool named = err.Text().find(std::string("not sent, the window closed: ") +
                                       GetParam().queued) != std::string::npos;
    EXPECT_EQ(named, std::string(GetParam().written).empty()) << err.Text();
    EXPECT_EQ(reports, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Faults, CloseJustAfterQueueing,
                         ::testing::Values(CloseCase{shared::kMoveEast, ""}, CloseCase{"#:GR#", ""},
                                           CloseCase{shared::kStopEast, shared::kStopEast},
                                           CloseCase{"#:Q#", "#:Q#"}),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.queued; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// The line fails under the watcher (its read finds the line gone) while a jog button is held:
// one box, and the stop the box's opening queued is not sent down the dead line afterwards.
TEST_F(WindowFault, LineGoneUnderTheWatcherGivesOneBoxAndNoStopAfterIt) {
    onReport = [] { RunModalHooks(); };
    MakeWindow(AddTestJogPad);
    std::atomic<bool> entered{false}, hungUp{false};
    form->Comm1.OnCommReceive = [&](TObject* sender, std::uint16_t size) {
        entered = true;
        while (!hungUp)
            std::this_thread::sleep_for(1ms);
        form->Comm1CommReceive(sender, size); // its read finds the line gone
    };
    Start();
    QTest::mousePress(form->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    ASSERT_EQ(Heard(5), shared::kMoveNorth);
    line.Send("x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load(); }));
    line.HangUp();
    hungUp = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }));
    QTest::qWait(300); // a stop sent now would bring a second box
    EXPECT_EQ(reports, std::vector<std::string>{"入出力エラー ErrorCode = -5"});
    EXPECT_FALSE(form->Timer2->Enabled());
}

// A server that takes nothing more: the close step tries the stop, gives up on the line within
// its bound and the window is gone, where the send's wait and the close's wait used to add up.
TEST_F(WindowFault, CloseOnALineThatTakesNothingIsBounded) {
    TcpFarEnd server;
    server.UseAs(1);
    MakeWindow(AddTestJogPad);
    Start();
    server.Accept();
    ASSERT_TRUE(WriteUntilStuck(form->Comm1));
    QTest::mousePress(form->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    CaughtStderr err;
    const auto start = std::chrono::steady_clock::now();
    form->close();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "closed after " << seconds << " s\n";
    EXPECT_FALSE(form->Comm1.IsOpen());
    EXPECT_LT(seconds, 3.0); // bound 2 s, the transfer included; the waits added up to 4 s and more
    EXPECT_NE(err.Text().find(shared::kStopNorth), std::string::npos) << err.Text();
}

// The trace shows what went over the line: a command refused before it reached the line is
// traced as refused, not as written.
TEST_F(WindowFault, ARefusedCommandIsTracedAsRefused) {
    const std::string trace = testing::TempDir() + "/refused_" + std::to_string(getpid());
    unlink(trace.c_str());
    ASSERT_TRUE(StartTrace(trace));
    MakeWindow();
    Start();
    form->Edit1->setText(QString(4097, 'x'));
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    form->Edit1->setText("#:GR#");
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(line.Receive(5, 5s), "#:GR#");
    StopTrace();
    std::string text(1 << 16, '\0');
    const int fd = open(trace.c_str(), O_RDONLY | O_CLOEXEC);
    text.resize(static_cast<std::size_t>(std::max<ssize_t>(read(fd, text.data(), text.size()), 0)));
    close(fd);
    unlink(trace.c_str());
    EXPECT_NE(text.find("-- not sent (送信データ長が長すぎる。): xxx"), std::string::npos) << text;
    EXPECT_EQ(text.find("-> xxx"), std::string::npos);
    EXPECT_NE(text.find("-> #:GR#"), std::string::npos) << text;
    EXPECT_EQ(reports, std::vector<std::string>{"送信データ長が長すぎる。"});
}

namespace {

// A terminal whose output is stopped (as by a far end's XOFF): it takes nothing until started.
void StopOutput(const PtyPair& line, bool stop) {
    tcflow(DescriptorOn(line.Path(), line.Master()), stop ? TCOOFF : TCOON);
}

enum class Stall { ServerStopsReading, TerminalStopsReading };

struct AfterAStall : WindowFault, ::testing::WithParamInterface<Stall> {
    void Click(const char* command) {
        Guarded([&] { form->QueueCommand(command); }); // what a panel button does
        Guarded(form->Timer2->OnTimer);                // and the send timer 50 ms later
    }
};

} // namespace

// The far end stops reading until one of the window's sends fails (the output queue stuck, -4;
// a terminal's write time-out, -6), then reads again: the stop buttons' commands go out, and so
// does anything after them. They wrote nothing after such a box, with one line on standard error.
TEST_P(AfterAStall, TheStopsGoOutAgain) {
    const bool tcp = GetParam() == Stall::ServerStopsReading;
    TcpFarEnd server;
    if (tcp)
        server.UseAs(1);
    MakeWindow();
    if (!tcp) // the slower speed, whose queue would take longest to empty
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
    Start();
    if (tcp)
        server.Accept();
    // The far end: what it reads, until a quiet spell.
    auto readAll = [&](std::chrono::milliseconds quiet) {
        std::string got;
        for (std::string more = "x"; !more.empty(); got += more)
            more = tcp ? server.Receive(1 << 20, quiet) : line.ReceiveAll(quiet);
        return got;
    };
    Click(shared::kMoveEast);
    EXPECT_EQ(readAll(300ms), shared::kMoveEast);

    const std::int32_t code = tcp ? ctfQueueStuck : ctfPartialWrite;
    if (tcp)
        ASSERT_TRUE(WriteUntilStuck(form->Comm1));
    else
        StopOutput(line, true);
    const auto start = std::chrono::steady_clock::now();
    Click("#:GR#");
    const double held =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "a send on the stuck line (" << (tcp ? "TCP" : "terminal at 4800 bit/s")
              << ") held the window " << held << " s\n";
    ASSERT_EQ(reports,
              std::vector<std::string>{"入出力エラー ErrorCode = " + std::to_string(code)});

    CaughtStderr err;
    if (!tcp)
        StopOutput(line, false);
    readAll(300ms); // the far end reads again
    Click(shared::kStopEast);
    Click("#:Q#");
    Click(shared::kMoveNorth);
    EXPECT_EQ(readAll(300ms), std::string(shared::kStopEast) + "#:Q#" + shared::kMoveNorth);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(err.Text().find("not sent"), std::string::npos) << err.Text();
    EXPECT_LT(held, 3.5); // bound 2 s for one send, room and transfer together
}

INSTANTIATE_TEST_SUITE_P(Faults, AfterAStall,
                         ::testing::Values(Stall::ServerStopsReading, Stall::TerminalStopsReading),
                         [](const auto& info) {
                             return info.param == Stall::ServerStopsReading
                                        ? "ServerStopsReading"
                                        : "TerminalStopsReading";
                         });

// A stop that the stuck line refused waits and is tried again at the next tick, the box open or
// not: once the far end reads again, it goes out. It was dropped, and the mount kept moving.
TEST_F(WindowFault, AStopTheStuckLineRefusedGoesOutOnceTheLineMovesAgain) {
    onReport = [this] {
        RunModalHooks();
        Heard(0, 0); // the box's own loop runs a moment
    };
    MakeWindow(AddTestJogPad);
    Start();
    auto* up = form->findChild<QPushButton*>("BitBtn1");
    QTest::mousePress(up, Qt::LeftButton);
    ASSERT_EQ(Heard(5), shared::kMoveNorth);
    StopOutput(line, true);
    CaughtStderr err;
    QTest::mouseRelease(up, Qt::LeftButton);
    Guarded(form->Timer2->OnTimer); // the stop's send fails: one box, the stop waits again
    ASSERT_EQ(reports, std::vector<std::string>{"入出力エラー ErrorCode = -6"});
    EXPECT_TRUE(form->Timer2->Enabled());
    EXPECT_EQ(form->Edit1->text(), shared::kStopNorth);
    StopOutput(line, false); // the far end takes bytes again
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Timer2->Enabled(); }));
    EXPECT_EQ(line.ReceiveAll(300ms), shared::kStopNorth);
    EXPECT_EQ(reports.size(), 1u);
}

// A command other than a stop that waits when an error box opens is not sent after the box,
// maybe minutes later: it is named on standard error and in the box itself. A stop still goes.
TEST_F(WindowFault, ACommandWaitingWhenABoxOpensIsNamedInItAndNeverSent) {
    MakeWindow(AddTestJogPad);
    Start();
    QString shown;
    // The real box: read it as it stands, then press OK.
    InstallErrorReport();
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text() + "\n" + box->informativeText();
            box->accept();
        }
    });
    CaughtStderr err;
    Guarded([this] { form->QueueCommand(shared::kMoveEast); });
    Guarded([] { throw ECommError("通信が開始されていない。"); }); // any error's box
    QTest::qWait(200);                                             // the timers run after it
    EXPECT_EQ(line.ReceiveAll(100ms), "");
    EXPECT_EQ(shown, QString("通信が開始されていない。.\nnot sent: ") + shared::kMoveEast);
    EXPECT_NE(err.Text().find(std::string("not sent, an error box opened: ") + shared::kMoveEast),
              std::string::npos)
        << err.Text();
    EXPECT_FALSE(form->Timer2->Enabled());
}

// The window is closed while a send blocks on a server that takes nothing: the close runs when
// the send gives up, before any box, and tries the stop. It was refused behind the send's box.
TEST_F(WindowFault, ACloseAskedForWhileASendBlocksIsCarriedOut) {
    TcpFarEnd server;
    server.UseAs(1);
    MakeWindow(AddTestJogPad);
    Start();
    server.Accept();
    ASSERT_TRUE(WriteUntilStuck(form->Comm1));
    QTest::mousePress(form->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    // The window manager's close, while the window's thread is in the send.
    std::thread closer([window = form.get()] {
        std::this_thread::sleep_for(300ms);
        QMetaObject::invokeMethod(
            window, [window] { window->close(); }, Qt::QueuedConnection);
    });
    CaughtStderr err;
    const auto start = std::chrono::steady_clock::now();
    Guarded(form->Timer2->OnTimer); // the move's send blocks
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    closer.join();
    std::cout << "the send and the close took " << seconds << " s\n";
    EXPECT_FALSE(form->Comm1.IsOpen());
    EXPECT_EQ(reports, std::vector<std::string>{});
    const std::string said = err.Text();
    EXPECT_NE(said.find(std::string("(入出力エラー ErrorCode = -4): ") + shared::kMoveNorth),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(std::string("(入出力エラー ErrorCode = -4): ") + shared::kStopNorth),
              std::string::npos)
        << said;
    EXPECT_LT(seconds, 6.0); // bounds: 2 s for the send, 2 s for the close
}

// The trace shows what the line took and nothing else: "->" only for bytes it took; a command it
// did not take, one dropped as a box opened or after the line went, and the line's loss itself
// are each traced as such.
TEST_F(WindowFault, TheTraceShowsWhatTheLineTookAndWhatItDidNot) {
    const std::string trace = testing::TempDir() + "/took_" + std::to_string(getpid());
    unlink(trace.c_str());
    ASSERT_TRUE(StartTrace(trace));
    onReport = [] { RunModalHooks(); };
    MakeWindow();
    Start();
    StopOutput(line, true);
    Guarded([this] { form->QueueCommand("#:GR#"); });
    Guarded(form->Timer2->OnTimer); // not taken before the write time-out
    StopOutput(line, false);
    Guarded([this] { form->QueueCommand(shared::kMoveEast); });
    Guarded([] { throw ECommError("通信が開始されていない。"); }); // a box opens
    Guarded([this] { form->QueueCommand("#:GD#"); });
    Guarded(form->Timer2->OnTimer);
    EXPECT_EQ(line.Receive(5, 5s), "#:GD#");
    line.HangUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 3; }));
    Guarded([this] { form->QueueCommand("#:Q#"); });
    form->close();
    StopTrace();
    std::string text(1 << 16, '\0');
    const int fd = open(trace.c_str(), O_RDONLY | O_CLOEXEC);
    text.resize(static_cast<std::size_t>(std::max<ssize_t>(read(fd, text.data(), text.size()), 0)));
    close(fd);
    unlink(trace.c_str());
    for (const std::string& expected : {
             std::string("-- not sent (入出力エラー ErrorCode = -6): #:GR#"),
             std::string("-- not sent (an error box opened): ") + shared::kMoveEast,
             std::string("-> #:GD#"),
             std::string("-- line gone: the line hung up (adapter unplugged, or the far end "
                         "closed)"),
             std::string("-- not sent (the line is gone): #:Q#"),
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("-> #:GR#"), std::string::npos) << text;
    EXPECT_EQ(text.find(std::string("-> ") + shared::kMoveEast), std::string::npos) << text;
    EXPECT_EQ(text.find("-> #:Q#"), std::string::npos) << text;
}
