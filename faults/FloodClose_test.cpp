// The window closed while the far end floods the line, again and again: no crash, no report, and
// nothing left behind each time.
#include "testkit/WindowFault.h"

#include <sys/ioctl.h>

using namespace std::chrono_literals;

namespace {

struct FloodClose : WindowFault {
    // One window on a line of its own, started, flooded, and closed `afterMs` into the flood.
    void Round(int round, int afterMs) {
        PtyPair far;
        far.UseAs(1);
        form = std::make_unique<TShellForm>(kTestLayout);
        form->show();
        Start();
        const FloodBytes kind = round % 2 == 0 ? FloodBytes::Printable : FloodBytes::Random;
        Flood flood(far, 1e6, kind, static_cast<unsigned>(round));
        QTest::qWait(afterMs);
        EXPECT_GT(flood.Written(), 0u);
        if (round % 3 != 0) {
            form->close(); // as the user closes it; the window goes a little later
            EXPECT_FALSE(form->Comm1.IsOpen());
            QTest::qWait(5);
        }
        form.reset();
        QTest::qWait(5);
    }
};

} // namespace

TEST_F(FloodClose, FiftyClosesMidFlood) {
    MakeWindow(); // Qt's own lazily made resources exist from here on
    form.reset();
    const Resources before = ResourcesBesides(line);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Closing at a different point of the gathering and display cycle each round.
        Round(round, 40 + (round * 37) % 400);
        QTest::qWait(5);
        EXPECT_EQ(reports, std::vector<std::string>{});
        EXPECT_EQ(ResourcesBesides(line), before);
        if (HasFailure())
            break;
    }
}

// While the window's thread is held (here it runs no events at all) the far end sends 3 MiB: at
// most the hand-over's bound waits for the window, the rest is dropped and said. The whole
// flood waited in the window's event queue.
TEST_F(WindowFault, TheHandOverHoldsNoMoreThanItsBound) {
    MakeWindow();
    Start();
    const int near = DescriptorOn(line.Path(), line.Master());
    CaughtStderr err;
    const std::string piece(64 * 1024, 'r');
    for (int i = 0; i < 48; ++i)
        line.Send(piece); // the watcher reads as it comes
    ASSERT_TRUE(Eventually([&] {
        int waiting = -1;
        return ioctl(near, FIONREAD, &waiting) == 0 && waiting == 0;
    }));
    std::this_thread::sleep_for(50ms); // the last read's hand-over
    QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
    EXPECT_LE(form->ReceivedText.size(), kHandOverLimit);
    EXPECT_GT(form->ReceivedText.size(), kHandOverLimit - 8192);
    EXPECT_NE(err.Text().find("received bytes dropped"), std::string::npos) << err.Text();
    form->Button3Click();
    EXPECT_EQ(form->Edit2->text(), QString(256, 'r'));
    EXPECT_TRUE(reports.empty());
}
