// An error box opening while a jog button is held takes the mouse away, so the release never
// comes; the stop must be sent all the same, whichever thread the error came from.
#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "termlib/shell/SharedCommands.h"
#include "testkit/WindowFault.h"

#include <QClipboard>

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

// The stop goes out while the box is open: a user may leave it open a long time.
TEST_P(JogPadFault, ErrorBoxWhileHeldStillSendsTheStop) {
    std::string heardWhileOpen;
    onReport = [&] {
        RunModalHooks();                 // what the real error box does before it opens
        heardWhileOpen = Heard(5, 1000); // its own event loop runs meanwhile
    };
    MakeWindow(AddTestJogPad);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }));
    EXPECT_EQ(heardWhileOpen, shared::kStopNorth);

    // The release that comes after the box has closed sends no second stop.
    QTest::mouseRelease(up, Qt::LeftButton);
    EXPECT_EQ(Heard(1, 300), "");
    EXPECT_EQ(reports.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, JogPadFault,
                         ::testing::Values(From::WindowThread, From::WatcherThread),
                         [](const auto& info) { return Name(info.param); });

namespace {

enum class Failure { LineGone, NotTheLine };

std::string Name(Failure failure) {
    return failure == Failure::LineGone ? "LineGone" : "NotTheLine";
}

void PrintTo(Failure failure, std::ostream* os) {
    *os << Name(failure);
}

struct JogSendFails : WindowFault, ::testing::WithParamInterface<Failure> {};

} // namespace

// A send fails while a jog button is held: one box. The stop its opening queued waits until the
// box has closed; it is then written once, or dropped when the line itself failed (the move it
// would stop never went out, and a second send would only bring a second box).
TEST_P(JogSendFails, OneBoxAndTheStopWrittenOnceOrDropped) {
    onReport = [] {
        RunModalHooks();   // what the real error box does before it opens
        QTest::qWait(300); // and the box stays open a while, its own event loop running
    };
    MakeWindow(AddTestJogPad);
    Start();
    auto* up = form->findChild<QPushButton*>("BitBtn1");
    if (GetParam() == Failure::LineGone) {
        line.HangUp(); // the adapter is pulled out
        ASSERT_TRUE(QTest::qWaitFor([] { return !ThreadNamed("CommWatch"); }));
        QTest::mousePress(up, Qt::LeftButton);
    } else {
        QTest::mousePress(up, Qt::LeftButton);
        form->Edit1->setText(QString(4097, 'x')); // too long: refused before the line is touched
    }
    QTest::qWait(700);
    QTest::mouseRelease(up, Qt::LeftButton);
    QTest::qWait(200);

    if (GetParam() == Failure::LineGone) {
        EXPECT_EQ(reports, std::vector<std::string>{"入出力エラー ErrorCode = -5"});
    } else {
        EXPECT_EQ(reports, std::vector<std::string>{"送信データ長が長すぎる。"});
        EXPECT_EQ(Heard(5), shared::kStopNorth);
        EXPECT_EQ(Heard(1, 300), "");
    }
    EXPECT_FALSE(form->Timer2->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Faults, JogSendFails,
                         ::testing::Values(Failure::LineGone, Failure::NotTheLine),
                         [](const auto& info) { return Name(info.param); });

// Releasing one jog button and pressing another at once: the stop is not lost to the next move.
TEST_F(WindowFault, AJogStopIsNeverReplacedByTheNextCommand) {
    MakeWindow(AddTestJogPad);
    Start();
    auto* up = form->findChild<QPushButton*>("BitBtn1");
    auto* right = form->findChild<QPushButton*>("BitBtn4");
    QTest::mousePress(up, Qt::LeftButton);
    ASSERT_EQ(Heard(5), shared::kMoveNorth);
    QTest::mouseRelease(up, Qt::LeftButton);
    QTest::mousePress(right, Qt::LeftButton);
    EXPECT_EQ(Heard(10), std::string(shared::kStopNorth) + shared::kMoveWest);
    QTest::mouseRelease(right, Qt::LeftButton);
    EXPECT_EQ(Heard(5), shared::kStopWest);
    // Other commands keep "the last within one period wins".
    form->QueueCommand("#:GR#");
    form->QueueCommand("#:GD#");
    EXPECT_EQ(Heard(10, 500), "#:GD#");
    EXPECT_EQ(reports, std::vector<std::string>{});
}

// A paste of megabytes into the command line is cut, not frozen on, and still refused as a
// command that is too long.
TEST_F(WindowFault, AHugePasteIsCutAndStillRefused) {
    MakeWindow();
    Start();
    QApplication::clipboard()->setText(QString(5'000'000, 'x'));
    form->Edit1->clear();
    form->Edit1->paste();
    EXPECT_GT(form->Edit1->text().size(), 4096);
    EXPECT_LE(form->Edit1->text().size(), 4 * 4096);
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(reports, std::vector<std::string>{"送信データ長が長すぎる。"});
    EXPECT_EQ(line.ReceiveAll(100ms), "");
}
