// However a tool ends while the mount moves (its window closed, a signal, SIGKILL, a crash, its
// display gone), what it set moving is stopped: by the close step where the tool lives through
// it, by its line keeper where nothing of the tool runs any more. A mount at rest gets nothing,
// and afterwards no process holds the line.
#include "termlib/shell/SharedCommands.h"
#include "testkit/WindowFault.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// What moves when the tool ends, and what the far end hears of it before and after.
struct Motion {
    const char* name;
    const char* probe;
    std::vector<std::string> steps;
    std::string before;
    std::string after;
    bool overTcp = false;
};

const Motion kMotions[] = {
    {"ConsoleMove", CONSOLE_PROBE_PATH, {"click:Button6"}, "#:Mn#", "#:Qn#"},
    {"JogHeld", RATETABLE_PROBE_PATH, {"press:BitBtn1"}, "#:Mn#", "#:Qn#"},
    {"SlewTyped", CONSOLE_PROBE_PATH, {"type:#:MS#", "send"}, "#:MS#", "#:Q#"},
    {"AtRest", CONSOLE_PROBE_PATH, {"click:Button6", "click:Button13"}, "#:Mn##:Qn#", ""},
    {"ConsoleMoveOverTcp", CONSOLE_PROBE_PATH, {"click:Button6"}, "#:Mn#", "#:Qn#", true},
};

enum class End { WindowClosed, Sigterm, Sigkill, Sigsegv, DisplayGone };
constexpr End kEnds[] = {End::WindowClosed, End::Sigterm, End::Sigkill, End::Sigsegv,
                         End::DisplayGone};

std::string Name(End end) {
    switch (end) {
    case End::WindowClosed:
        return "WindowClosed";
    case End::Sigterm:
        return "Sigterm";
    case End::Sigkill:
        return "Sigkill";
    case End::Sigsegv:
        return "Sigsegv";
    case End::DisplayGone:
        return "DisplayGone";
    }
    return "";
}

void PrintTo(const Motion& motion, std::ostream* os) {
    *os << motion.name;
}

void PrintTo(End end, std::ostream* os) {
    *os << Name(end);
}

// The tool closes properly (status 0) where it lives through the end; else it just ends.
bool Clean(End end) {
    return end == End::WindowClosed || end == End::Sigterm;
}

// The far end of the tool's line: a pseudo-terminal, or a serial server on loopback.
struct FarEnd {
    explicit FarEnd(bool overTcp) {
        if (overTcp)
            server = std::make_unique<TcpFarEnd>();
    }
    std::string Name() const { return server ? server->Address() : pty.Path(); }
    void Connected() const {
        if (server)
            server->Accept();
    }
    std::string Receive(std::size_t count) const {
        return server ? server->Receive(count, 10s) : pty.Receive(count, 10s);
    }
    // What comes until nobody holds the line any more; `released` says whether that happened.
    std::string UntilReleased(bool& released) const {
        return server ? server->ReceiveUntilClosed(10s, released)
                      : pty.ReceiveUntilHungUp(10s, released);
    }
    // Whether the terminal was left exclusive, which would keep every user but root out of it.
    bool LeftExclusive() const {
        if (server)
            return false;
        const int fd = open(pty.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        int exclusive = 0;
        const bool asked = fd >= 0 && ioctl(fd, TIOCGEXCL, &exclusive) == 0;
        if (fd >= 0)
            close(fd);
        return !asked || exclusive != 0;
    }
    PtyPair pty;
    std::unique_ptr<TcpFarEnd> server;
};

struct ToolEnds : ::testing::TestWithParam<std::tuple<Motion, End>> {};

// A process killed by SIGSEGV leaves no core file behind.
struct NoCoreFiles {
    rlimit saved{};
    NoCoreFiles() {
        getrlimit(RLIMIT_CORE, &saved);
        rlimit none{0, saved.rlim_max};
        setrlimit(RLIMIT_CORE, &none);
    }
    ~NoCoreFiles() { setrlimit(RLIMIT_CORE, &saved); }
};

} // namespace

TEST_P(ToolEnds, WhatItSetMovingStopsAndNothingHoldsTheLine) {
    const auto& [motion, end] = GetParam();
    std::optional<OwnDisplay> display;
    std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
    if (end == End::DisplayGone) {
        if (access(kXvfb, X_OK) != 0)
            GTEST_SKIP() << "needs Xvfb (package xvfb)";
        display.emplace();
        ASSERT_FALSE(display->number.empty()) << "Xvfb did not start";
        environment = {"QT_QPA_PLATFORM=xcb", display->Variable()};
    }
    FarEnd line(motion.overTcp);
    environment.push_back("COM1=" + line.Name());
    if (end == End::Sigsegv) {
        // The crash as a shipped build has it: AddressSanitizer's report of the signal is noise.
        const char* asan = std::getenv("ASAN_OPTIONS");
        environment.push_back("ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") +
                              ":handle_segv=0");
    }
    NoCoreFiles noCore;
    Program tool(motion.probe, motion.steps, environment);
    line.Connected();
    ASSERT_EQ(tool.ReadLine(), "ready");
    ASSERT_EQ(line.Receive(motion.before.size()), motion.before);

    switch (end) {
    case End::WindowClosed:
        tool.Send("close\n");
        break;
    case End::Sigterm:
        tool.Signal(SIGTERM);
        break;
    case End::Sigkill:
        tool.Signal(SIGKILL);
        break;
    case End::Sigsegv:
        tool.Signal(SIGSEGV);
        break;
    case End::DisplayGone:
        display->server.Signal(SIGKILL);
        break;
    }
    bool released = false;
    EXPECT_EQ(line.UntilReleased(released), motion.after);
    EXPECT_TRUE(released) << "a process still holds the line";
    EXPECT_FALSE(line.LeftExclusive()) << "the line was left exclusive";
    if (Clean(end))
        EXPECT_EQ(tool.ExitStatus(), 0);
    else
        EXPECT_TRUE(tool.Ended());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ToolEnds, ::testing::Combine(::testing::ValuesIn(kMotions), ::testing::ValuesIn(kEnds)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + Name(std::get<1>(info.param));
    });

// A pure Wayland session: when the compositor goes, Qt ends the program at once with _exit, past
// every handler of ours. The keeper stops the jog all the same.
TEST(WaylandCompositorGone, TheHeldJogIsStoppedByTheKeeper) {
    OwnWaylandDisplay session;
    if (!session.Why().empty())
        GTEST_SKIP() << session.Why();
    PtyPair line;
    std::vector<std::string> environment = session.Variables();
    environment.push_back("COM1=" + line.Path());
    Program tool(RATETABLE_PROBE_PATH, {"press:BitBtn1"}, environment);
    ASSERT_EQ(tool.ReadLine(20s), "ready");
    ASSERT_EQ(line.Receive(5, 10s), shared::kMoveNorth);
    session.Kill();
    bool released = false;
    EXPECT_EQ(line.ReceiveUntilHungUp(10s, released), shared::kStopNorth);
    EXPECT_TRUE(released) << "a process still holds the line";
    EXPECT_TRUE(tool.Ended());
}

// The tool's own keeper holds the line too, but it is the tool: the open port's tip does not call
// it in use; to another program (comports) it is the tool that holds the line.
TEST(OwnKeeper, IsNoOtherProgramToTheTool) {
    PtyPair line;
    Program tool(CONSOLE_PROBE_PATH, {"click:Button6", "tip:1"},
                 {"COM1=" + line.Path(), "QT_QPA_PLATFORM=offscreen"});
    const std::string tip = tool.ReadLine();
    ASSERT_EQ(tool.ReadLine(), "ready");
    EXPECT_EQ(tip, "tip: " + line.Path()) << "the own keeper counted as another program";
    Program other(COMPORTS_PATH, {}, {"COM1=" + line.Path()});
    const std::string listed = other.ReadLine();
    EXPECT_NE(listed.find("in use by fault_probe_mou"), std::string::npos) << listed;
    tool.Send("close\n");
    EXPECT_EQ(tool.ExitStatus(), 0);
}

// Keeper mode is for the tool itself to start: typed by a user it is an option the tool refuses.
TEST(KeeperMode, TypedByAUserIsAnOptionTheToolRefuses) {
    // As from a shell: nothing open beyond the standard three.
    Program tool("/bin/sh", {"-c", "exec \"$0\" --line-keeper 1 3<&- 4<&-", MOUNTCONSOLE_PATH},
                 {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(tool.ExitStatus(), 2);
}

// The close step itself: what went out earlier and still moves, typed or clicked, gets its stop,
// each as a command of its own, and one line on standard error says so; at rest, nothing.
TEST_F(WindowFault, TheCloseStopsWhatStillMovesAndSaysSo) {
    struct Row {
        std::vector<std::string> sent;
        std::string atClose;
        std::string said;
    };
    const Row rows[] = {
        {{"#:Mn#", "#:GR#", "#:Me#", "#:MS#"},
         "#:Qn##:Qe##:Q#",
         "stopped at close: #:Qn# #:Qe# #:Q#\n"},
        {{"#:Mn#", "#:Qn#", "#:MS#", "#:Q#", "#:Mgn0500#"}, "", ""},
    };
    for (const Row& row : rows) {
        MakeWindow();
        Start();
        for (const std::string& command : row.sent) {
            form->Edit1->setText(QString::fromStdString(command));
            QTest::mouseClick(form->Button2, Qt::LeftButton);
        }
        std::string sent;
        for (const std::string& command : row.sent)
            sent += command;
        ASSERT_EQ(Heard(sent.size()), sent);
        CaughtStderr err;
        form->close();
        EXPECT_EQ(line.ReceiveAll(200ms), row.atClose);
        EXPECT_EQ(err.Text(), row.said.empty()
                                  ? ""
                                  : program_invocation_short_name + std::string(": ") + row.said);
        form.reset();
    }
    EXPECT_EQ(reports, std::vector<std::string>{});
}

// A line that stopped taking anything after the move went out: the close still gives up within
// its bound, and says which stop did not go.
TEST_F(WindowFault, TheStopsAtCloseOnALineThatTakesNothingAreBounded) {
    TcpFarEnd server;
    server.UseAs(1);
    MakeWindow();
    Start();
    server.Accept();
    form->Edit1->setText("#:MS#");
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    ASSERT_EQ(server.Receive(5, 5s), "#:MS#");
    ASSERT_TRUE(WriteUntilStuck(form->Comm1));
    CaughtStderr err;
    const auto start = std::chrono::steady_clock::now();
    form->close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms); // bound 2 s
    EXPECT_NE(err.Text().find("not stopped at close: #:Q#: "), std::string::npos) << err.Text();
}
