// An error box opening while a jog button is held takes the mouse away, so the release never
// comes; the stop must be sent all the same, whichever thread the error came from.
#include "Application.h"
#include "Exception.h"
#include "JogPad.h"
#include "SharedCommands.h"
#include "WindowKit.h"

using namespace std::chrono_literals;

namespace {

enum class From { WindowThread, WatcherThread };

std::string Name(From from) {
    return from == From::WindowThread ? "ReportOnTheWindowThread" : "ReportFromTheWatcher";
}

void PrintTo(From from, std::ostream* os) {
    *os << Name(from);
}

struct JogPadFault : WindowFault, ::testing::WithParamInterface<From> {};

} // namespace

TEST_P(JogPadFault, ErrorBoxWhileHeldStillSendsTheStop) {
    onReport = [] { RunModalHooks(); }; // what the real error box does before it opens
    MakeWindow([](TShellForm& form) {
        MakeJogPad(form, form.Panel1, {{60, 10}, {60, 90}, {10, 50}, {110, 50}});
    });
    // The receive step fails once when the far end sends "!", as a failing read would.
    form->Comm1.OnCommReceive = [this](TObject* sender, std::uint16_t size) {
        form->Comm1CommReceive(sender, size);
        if (GetParam() == From::WatcherThread)
            throw ECommReadWriteError(8);
    };
    Start();

    auto* up = form->findChild<TBitBtn*>("BitBtn1");
    ASSERT_NE(up, nullptr);
    QTest::mousePress(up, Qt::LeftButton);
    EXPECT_EQ(Heard(5), shared::kMoveNorth);

    if (GetParam() == From::WindowThread)
        Guarded([] { throw ECommError("通信が開始されていない。"); });
    else
        line.Send("!");
    ASSERT_TRUE(WaitFor([&] { return !reports.empty(); }));
    EXPECT_EQ(Heard(5), shared::kStopNorth);

    // The release that comes after the box has closed sends no second stop.
    QTest::mouseRelease(up, Qt::LeftButton);
    EXPECT_EQ(Heard(1, 300), "");
    EXPECT_EQ(reports.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, JogPadFault,
                         ::testing::Values(From::WindowThread, From::WatcherThread),
                         [](const auto& info) { return Name(info.param); });
