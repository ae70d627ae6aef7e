// The far end hanging up (an adapter pulled out, a serial server gone) at three moments: the tool
// tells it at once, in one box that names the line and the cause, goes on without spinning,
// sends nothing more (a command is named as not sent, with no second box), and closes cleanly.
#include "testkit/WindowFault.h"

#include <sys/ioctl.h>

using namespace std::chrono_literals;

namespace {

const char kIoError[] = "入出力エラー ErrorCode = ";

enum class Moment { Idle, ReplyArriving, WriteUnderWay };

std::string Name(Moment moment) {
    switch (moment) {
    case Moment::Idle:
        return "Idle";
    case Moment::ReplyArriving:
        return "ReplyArriving";
    case Moment::WriteUnderWay:
        return "WriteUnderWay";
    }
    return "?";
}

void PrintTo(Moment moment, std::ostream* os) {
    *os << Name(moment);
}

struct Unplug : WindowFault, ::testing::WithParamInterface<Moment> {
    // Hangs up once the far end's input has stopped growing: the line is full and the send step
    // is blocked in its write.
    void HangUpWhenTheLineIsFull() {
        int last = -1;
        auto steadySince = std::chrono::steady_clock::now();
        const auto giveUp = steadySince + 10s; // then the test fails on what was reported
        while (std::chrono::steady_clock::now() < giveUp) {
            int waiting = 0;
            ioctl(line.Master(), FIONREAD, &waiting);
            const auto now = std::chrono::steady_clock::now();
            if (waiting != last) {
                last = waiting;
                steadySince = now;
            } else if (waiting > 0 && now - steadySince > 100ms) {
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        line.HangUp();
    }

    // Clicks the send button with a full-size command until a click reports something.
    void SendUntilReported() {
        form->Edit1->setText(QString(4096, 'x'));
        for (int i = 0; i < 500 && reports.empty(); ++i)
            QTest::mouseClick(form->Button2, Qt::LeftButton);
    }
};

} // namespace

TEST_P(Unplug, ToolTellsItOnceAtOnceAndSendsNothingMore) {
    MakeWindow();
    const Resources before = ResourcesBesides(line);
    Start();
    ASSERT_TRUE(QTest::qWaitFor([] { return ThreadNamed("CommWatch"); }));

    switch (GetParam()) {
    case Moment::Idle:
        QTest::qWait(50);
        line.HangUp();
        break;
    case Moment::ReplyArriving: {
        Flood reply(line, 200e3, FloodBytes::Printable, 7);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Edit2->text().size() > 100; }));
        reply.HangUp();
        break;
    }
    case Moment::WriteUnderWay: {
        std::thread far([this] { HangUpWhenTheLineIsFull(); });
        SendUntilReported();
        far.join();
        break;
    }
    }
    // Told at once, with nothing sent (the watcher heard it), or by the write that was under way:
    // one box either way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }));
    EXPECT_TRUE(QTest::qWaitFor([] { return !ThreadNamed("CommWatch"); }));
    QTest::qWait(100);
    ASSERT_EQ(reports, std::vector<std::string>{std::string(kIoError) + "-5"});
    EXPECT_NE(details[0].find("COM1: " + line.Path() + "\nthe line hung up"), std::string::npos)
        << details[0];
    EXPECT_NE(details[0].find("nothing more is sent on this line"), std::string::npos);

    // Nothing keeps the processor busy.
    const double cpu = CpuSeconds();
    QTest::qWait(1000);
    EXPECT_LT(CpuSeconds() - cpu, 0.3) << "processor seconds in one idle second";
    EXPECT_TRUE(form->isVisible());

    // The next command is named as not sent; no second box, not once every timer period.
    {
        CaughtStderr err;
        form->QueueCommand("#:GR#");
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QTest::qWait(400);
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_NE(err.Text().find("not sent, the line is gone: #:GR#"), std::string::npos)
            << err.Text();
        EXPECT_FALSE(form->Timer2->Enabled());
    }

    // Closing is clean: the port closes, nothing is reported, nothing is left behind.
    form->close();
    EXPECT_FALSE(form->Comm1.IsOpen());
    QTest::qWait(100);
    form.reset();
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(ResourcesBesides(line), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, Unplug,
                         ::testing::Values(Moment::Idle, Moment::ReplyArriving,
                                           Moment::WriteUnderWay),
                         [](const auto& info) { return Name(info.param); });
