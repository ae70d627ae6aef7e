// The window closed while the far end floods the line, again and again: no crash, no report, and
// nothing left behind each time.
#include "testkit/WindowFault.h"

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
