// The stop first: what the window sends, holds back or drops when it closes, when a box opens and
// when the line fails, and how long the close may take on a line that takes nothing.
#include "platform/core/LineTrace.h"
#include "platform/ui/Application.h"
#include "termlib/shell/SharedCommands.h"
#include "testkit/LinkKit.h"
#include "testkit/WindowFault.h"

#include <cstdio>
#include <fcntl.h>
#include <iostream>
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
    EXPECT_LT(seconds, 3.5); // bound 2 s; the two waits were 2 s each on TCP, 9.5 s at 4800 bit/s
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
