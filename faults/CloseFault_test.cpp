// Closing the window while a jog button is held, every way a window closes: the stop reaches the
// line before the port closes, and afterwards nothing is queued, sent or reported.
#include "termlib/comm/Comm.h"
#include "termlib/shell/SharedCommands.h"
#include "testkit/WindowFault.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

enum class Closing { CloseRequest, Destruction };

struct Case {
    Closing how;
    bool heldPastTheSend; // the move went out before the window closed
};

std::string Name(const Case& c) {
    return std::string(c.how == Closing::CloseRequest ? "CloseRequest" : "Destruction") +
           (c.heldPastTheSend ? "AfterTheMove" : "BeforeTheMove");
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << Name(c);
}

struct CloseWhileHeld : WindowFault, ::testing::WithParamInterface<Case> {};

} // namespace

TEST_P(CloseWhileHeld, TheStopGoesOutAndNothingFollows) {
    MakeWindow(AddTestJogPad);
    Start();
    QTest::mousePress(form->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    if (GetParam().heldPastTheSend) {
        ASSERT_EQ(Heard(5), shared::kMoveNorth);
    }

    if (GetParam().how == Closing::Destruction) {
        form.reset();
        EXPECT_EQ(Heard(5), shared::kStopNorth);
        QTest::qWait(200);
    } else {
        form->close();
        EXPECT_FALSE(form->Comm1.IsOpen());
        EXPECT_EQ(Heard(5), shared::kStopNorth);
        // The event loop goes on after the window: no timer fires, nothing can be queued.
        QTest::qWait(200);
        form->QueueCommand("#:GR#");
        EXPECT_FALSE(form->Timer1->Enabled());
        EXPECT_FALSE(form->Timer2->Enabled());
        QTest::qWait(200);
    }
    EXPECT_EQ(line.ReceiveAll(100ms), "");
    EXPECT_EQ(reports, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Faults, CloseWhileHeld,
                         ::testing::Values(Case{Closing::CloseRequest, true},
                                           Case{Closing::CloseRequest, false},
                                           Case{Closing::Destruction, true},
                                           Case{Closing::Destruction, false}),
                         [](const auto& info) { return Name(info.param); });

// A tool ended by a signal (kill, a logout, Ctrl+C in its terminal) closes its window as the user
// would: the held button's stop is sent and the program ends normally.
struct SignalWhileHeld : ::testing::TestWithParam<int> {};

TEST_P(SignalWhileHeld, TheToolClosesNormallyAndSendsTheStop) {
    PtyPair line;
    Program tool(RATETABLE_PROBE_PATH, {"press:BitBtn1"},
                 {"COM1=" + line.Path(), "QT_QPA_PLATFORM=offscreen"});
    ASSERT_EQ(tool.ReadLine(), "ready");
    EXPECT_EQ(line.Receive(5, 10s), shared::kMoveNorth);
    tool.Signal(GetParam());
    EXPECT_EQ(line.Receive(5, 10s), shared::kStopNorth);
    EXPECT_EQ(tool.ExitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, SignalWhileHeld, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The trace going into a pipe that misbehaves: its reader gone (a pager quit with Ctrl+C), or
// never reading (a paused pager) while replies keep coming. The tool lives on and its close
// still sends the stop.
enum class TraceReader { Gone, Stalled };

struct TraceSinkWhileHeld : ::testing::TestWithParam<TraceReader> {};

TEST_P(TraceSinkWhileHeld, TheStopStillGoesOut) {
    const std::string fifo = testing::TempDir() + "/jog_trace_" + std::to_string(getpid());
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    PtyPair line;
    Program tool(RATETABLE_PROBE_PATH, {"press:BitBtn1"},
                 {"COM1=" + line.Path(), "QT_QPA_PLATFORM=offscreen", "QIRA_TRACE=" + fifo});
    ASSERT_EQ(tool.ReadLine(), "ready");
    EXPECT_EQ(line.Receive(5, 10s), shared::kMoveNorth);
    if (GetParam() == TraceReader::Gone)
        close(reader);
    // Replies, traced: some 200 KB, three times what a pipe holds; as long as the tool reads.
    const std::string reply(2000, 'r');
    for (int i = 0; i < 100; ++i) {
        pollfd p{line.Master(), POLLOUT, 0};
        if (poll(&p, 1, 2000) != 1 || (p.revents & POLLOUT) == 0 ||
            write(line.Master(), reply.data(), reply.size()) <= 0)
            break;
    }
    QTest::qWait(300);
    tool.Signal(SIGTERM);
    EXPECT_EQ(line.Receive(5, 10s), shared::kStopNorth);
    const int status = tool.ExitStatus(10s);
    if (status == -1)
        tool.Signal(SIGKILL);
    EXPECT_EQ(status, 0);
    if (GetParam() == TraceReader::Stalled)
        close(reader);
    unlink(fifo.c_str());
}

INSTANTIATE_TEST_SUITE_P(Faults, TraceSinkWhileHeld,
                         ::testing::Values(TraceReader::Gone, TraceReader::Stalled),
                         [](const auto& info) {
                             return info.param == TraceReader::Gone ? "ReaderGone"
                                                                    : "ReaderStalled";
                         });

// The display going away under the tool (the X server ends with the session): Qt ends the
// program at once, past the window's close, and the stop must still go out.
TEST(DisplayGoneWhileHeld, TheStopGoesOutBeforeTheProgramEnds) {
    if (access(kXvfb, X_OK) != 0)
        GTEST_SKIP() << "needs Xvfb (package xvfb)";
    OwnDisplay display;
    ASSERT_FALSE(display.number.empty()) << "Xvfb did not start";
    PtyPair line;
    Program tool(RATETABLE_PROBE_PATH, {"press:BitBtn1"},
                 {"COM1=" + line.Path(), "QT_QPA_PLATFORM=xcb", display.Variable()});
    ASSERT_EQ(tool.ReadLine(), "ready");
    EXPECT_EQ(line.Receive(5, 10s), shared::kMoveNorth);
    display.server.Signal(SIGTERM);
    EXPECT_EQ(line.Receive(5, 10s), shared::kStopNorth);
    EXPECT_NE(tool.ExitStatus(), -1) << "the tool did not end, or crashed";
}

// The user closes the window while START waits for a serial server that never answers: the
// close is carried out when the wait ends. Behind the open error's box it was refused, and the
// window stayed.
TEST(CloseWhileStartWaits, IsCarriedOutWhenTheWaitEnds) {
    if (access(kXvfb, X_OK) != 0)
        GTEST_SKIP() << "needs Xvfb (package xvfb)";
    OwnDisplay display;
    ASSERT_FALSE(display.number.empty()) << "Xvfb did not start";
    TcpFarEnd silent(0);
    silent.UseAs(1);
    TComm first(nullptr); // fills the backlog: further connects go unanswered
    first.Open();
    Program tool(START_CLOSE_PROBE_PATH, {},
                 {"COM1=" + silent.Address(), "QT_QPA_PLATFORM=xcb", display.Variable()});
    ASSERT_EQ(tool.ReadLine(), "starting");
    const int status = tool.ExitStatus(15s); // the connect bound is 3 s
    if (status == -1)
        tool.Signal(SIGKILL);
    EXPECT_EQ(status, 0);
}
