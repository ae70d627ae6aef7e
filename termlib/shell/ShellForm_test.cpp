// The shell window, offscreen, with a pseudo-terminal as its line.
#include "ShellForm.h"
#include "platform/core/CodePage.h"
#include "testkit/WindowFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Drives one window through its public controls and checks both the widgets and the bytes at the
// line's far end. SetUp leaves the port unopened, so a test that needs the line calls Start()
// first. Most tests step by hand: Button2Click is the send, Gathered brings received bytes into
// ReceivedText, Button3Click displays and empties it. Tests about the timers themselves run the
// real event loop with qWait or qWaitFor. Error boxes are checked through reports.
struct Shell : ShellWindowTest {
    void SetUp() override {
        ShellWindowTest::SetUp();
        MakeWindow();
    }
    // Waits until the window's thread has taken `bytes` from the line. Only the hand-overs run
    // meanwhile, not the timers: the display step is the test's to call, however slow the machine.
    bool Gathered(const std::string& bytes) {
        QElapsedTimer clock;
        clock.start();
        // The whole text must match, so bytes left from an earlier gathering make this run into
        // the 5 s limit and return false.
        while (form->ReceivedText != bytes) {
            if (clock.elapsed() > 5000)
                return false;
            // Narrowed to the form's queued calls, which carry the chunks. Timer1, armed by a
            // chunk, cannot fire here and empty ReceivedText before it is compared.
            QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
};

} // namespace

TEST_F(Shell, StartsNotStarted) {
    EXPECT_EQ(form->Label3->text(), "COM1");
    EXPECT_EQ(form->Label4->text(), "9600bps");
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_TRUE(form->RadioButton3->isChecked());
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_FALSE(form->Panel1->isEnabled());
    EXPECT_FALSE(form->Edit2->isEnabled());
    EXPECT_EQ(form->Edit2->palette().color(QPalette::Disabled, QPalette::Text),
              form->Edit2->palette().color(QPalette::Active, QPalette::Text)); // readable
    EXPECT_FALSE(form->Button3->isVisible());
    EXPECT_TRUE(form->Edit1->isEnabled());
    EXPECT_EQ(form->Edit1->text(), "#:*G#");
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_EQ(form->Timer1->Interval(), 50);
    EXPECT_EQ(form->Timer2->Interval(), 50);
    EXPECT_EQ(form->windowTitle(), "shell test");
    EXPECT_EQ(form->size(), QSize(670, 260));
    EXPECT_FALSE(form->Comm1.IsOpen());
    EXPECT_TRUE(form->Comm1.FlowControls().Empty());

    QTest::keyClick(form->Edit1, Qt::Key_End);
    QTest::keyClicks(form->Edit1, "x");
    EXPECT_EQ(form->Edit1->text(), "#:*G#x");
    // Button2Click would arm Timer1, so a timer still off shows that the send step did not run.
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_FALSE(form->Timer1->Enabled()); // a disabled send button sends nothing

    // Tab order of the shell; the disabled and the invisible controls take no focus.
    form->activateWindow();
    // focusWidget() is null while no window of the application is active, so the focus checks need
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Button1->setFocus();
    QTest::keyClick(form.get(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->Edit1);
    QTest::keyClick(form.get(), Qt::Key_Tab);
    // Tab enters a radio group at its checked button, so each group is a single stop:
    // RadioButton1, then RadioButton3.
    EXPECT_EQ(QApplication::focusWidget(), form->RadioButton1);
    QTest::keyClick(form.get(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->RadioButton3);
}

TEST_F(Shell, ChoicesChangeTheLabelsAndStartOpensThatPortAtThatSpeed) {
    PtyPair third;
    third.UseAs(3);
    QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
    QTest::mouseClick(form->RadioButton5, Qt::LeftButton);
    EXPECT_EQ(form->Label4->text(), "4800bps");
    EXPECT_EQ(form->Label3->text(), "COM3");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    ASSERT_TRUE(reports.empty()) << reports[0];
    // Read from the device itself, so this proves the speed reached the port and not just Label4.
    termios t = third.NearEndSettings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
    EXPECT_TRUE(form->Button2->isEnabled());
    EXPECT_TRUE(form->Panel1->isEnabled());
    EXPECT_FALSE(form->GroupBox1->isEnabled());
    EXPECT_FALSE(form->GroupBox2->isEnabled());

    // The choices no longer react.
    QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
    QTest::mouseClick(form->RadioButton3, Qt::LeftButton);
    EXPECT_EQ(form->Label4->text(), "4800bps");
    EXPECT_EQ(form->Label3->text(), "COM3");
    EXPECT_EQ(form->Comm1.BaudRate(), 4800);
}

TEST_F(Shell, StartOnAnUnopenablePortReportsOnceAndStaysNotStarted) {
    setenv("COM2", "/nonexistent/ttyUSB7", 1);
    QTest::mouseClick(form->RadioButton4, Qt::LeftButton);
    // Planted to show that a failed START leaves gathered text alone; a successful one empties it.
    form->ReceivedText = "kept";
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    ASSERT_EQ(reports, std::vector<std::string>{"オープンエラー ErrorCode = -1"});
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_FALSE(form->Panel1->isEnabled());
    EXPECT_TRUE(form->GroupBox2->isEnabled());
    EXPECT_EQ(form->ReceivedText, "kept");

    // The failed START left the port choice unlocked, so another port can be tried without a new
    // window.
    QTest::mouseClick(form->RadioButton3, Qt::LeftButton);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(form->Comm1.IsOpen());
    EXPECT_TRUE(form->Panel1->isEnabled());
}

TEST_F(Shell, StartAgainKeepsThePortAndDropsWhatWasGathered) {
    Start();
    line.Send("abc");
    // Without this wait "abc" could arrive after the second START, and the check for an empty
    // ReceivedText would prove nothing.
    ASSERT_TRUE(Gathered("abc"));
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_TRUE(form->Comm1.IsOpen());
    EXPECT_EQ(form->ReceivedText, "");
    EXPECT_TRUE(reports.empty());
}

TEST_F(Shell, QueuedCommandsWithinOnePeriodSendOnlyTheLastOnce) {
    Start();
    form->QueueCommand("#:GR#");
    form->QueueCommand("#:GD#");
    EXPECT_EQ(form->Edit1->text(), "#:GD#");
    EXPECT_TRUE(form->Timer2->Enabled());
    form->Button2Click(); // what Timer2 does when it fires
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_TRUE(form->Timer1->Enabled());
    // Collects all that comes within 100 ms, so a first command sent as well would show as
    // "#:GR##:GD#".
    EXPECT_EQ(line.ReceiveAll(100ms), "#:GD#");
}

// A stop button's command is never replaced: the next command queued within the period writes it
// first.
TEST_F(Shell, AQueuedStopCommandIsWrittenBeforeTheNextCommand) {
    Start();
    for (const std::string stop : {"#:Q#", "#:Qn#", "#:Qs#", "#:Qe#", "#:Qw#"}) {
        form->QueueCommand(QString::fromStdString(stop));
        form->QueueCommand("#:GR#");
        // Checked before any send step is called: the stop can only have been written inside the
        // second QueueCommand.
        EXPECT_EQ(line.ReceiveAll(100ms), stop);
        form->Button2Click(); // what Timer2 does when it fires
        EXPECT_EQ(line.ReceiveAll(100ms), "#:GR#") << stop;
    }
}

TEST_F(Shell, SendButtonWhileACommandWaitsSendsAtOnceAndCancelsIt) {
    Start();
    form->QueueCommand("#:GR#");
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_FALSE(form->Timer2->Enabled());
    EXPECT_EQ(line.Receive(5, 1s), "#:GR#");
    // More than two 50 ms periods, so a send timer left armed would have fired by now.
    QTest::qWait(120); // the cancelled send does not come later
    EXPECT_EQ(line.ReceiveAll(50ms), "");
}

TEST_F(Shell, ChunksBeforeTheDisplayShowTogetherAndALaterOneAlone) {
    Start();
    form->Edit1->setText("#:GR#");
    form->Button2Click();
    line.Send("12:3");
    line.Send("4:56#");
    ASSERT_TRUE(Gathered("12:34:56#"));
    form->Button3Click(); // Timer1 fires
    EXPECT_EQ(form->Edit2->text(), "12:34:56#");
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_EQ(form->ReceivedText, "");

    line.Send("late#");
    ASSERT_TRUE(Gathered("late#"));
    EXPECT_TRUE(form->Timer1->Enabled()); // armed by the chunk itself
    form->Button3Click();
    EXPECT_EQ(form->Edit2->text(), "late#");
}

TEST_F(Shell, TheReplyBoxGetsTheBeginningOfALongGathering) {
    std::string kana;
    for (int i = 0; i < 300; ++i)
        kana += "\x83\x41"; // ア
    // The single-byte "+" shifts the two-byte characters to odd offsets. The text is 601 bytes but
    // 301 characters, and the box keeps 256 characters: "+" and 255 kana. A cut at 256 bytes would
    // split a character.
    form->ReceivedText = "+" + kana;
    form->Button3Click();
    EXPECT_EQ(form->Edit2->text(), "+" + QString(255, QChar(u'ア')));
    form->ReceivedText = "short#";
    form->Button3Click();
    EXPECT_EQ(form->Edit2->text(), "short#");
}

TEST_F(Shell, ASendWithNoReplyEmptiesTheReplyBox) {
    Start();
    form->Edit2->setText("old reply");
    form->Edit1->setText("");
    form->Button2Click(); // an empty command line writes nothing
    form->Button3Click();
    EXPECT_EQ(form->Edit2->text(), "");
    EXPECT_EQ(line.ReceiveAll(100ms), "");
}

TEST_F(Shell, TooLongACommandIsReportedOnceAndNothingIsWritten) {
    Start();
    form->QueueCommand(QString(4097, 'a'));
    QTest::qWait(250); // several timer periods
    EXPECT_EQ(reports, std::vector<std::string>{"送信データ長が長すぎる。"});
    EXPECT_FALSE(form->Timer2->Enabled());
    // A failed send must not arm the reply timer, or the display step would overwrite Edit2 with
    // no reply to show.
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_EQ(form->Edit1->text().size(), 4097);
    EXPECT_EQ(line.ReceiveAll(50ms), "");
}

TEST_F(Shell, AWriteErrorIsReportedOnceNotEveryPeriod) {
    Start();
    line.HangUp();
    QTest::qWait(50);
    form->QueueCommand("#:GR#");
    QTest::qWait(250);
    ASSERT_EQ(reports.size(), 1u);
    // rfind with position 0 tests for a prefix; the error number after it is left open.
    EXPECT_EQ(reports[0].rfind("入出力エラー ErrorCode = ", 0), 0u) << reports[0];
}

TEST_F(Shell, CommandAndReplyKeepTheirTimingInRealTime) {
    Start();
    QElapsedTimer clock;
    clock.start();
    form->QueueCommand("#:GR#");
    // Receive takes the bytes off the line; Timer2 going off also ends the wait, as the send step
    // disarms it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !line.Receive(5, 0ms).empty() || !form->Timer2->Enabled(); }));
    const qint64 sentAfter = clock.elapsed();
    line.Send("01:02:03#");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Edit2->text() == "01:02:03#"; }));
    const qint64 shownAfter = clock.elapsed();
    EXPECT_GE(sentAfter, 45);  // the send waits its 50 ms
    EXPECT_LT(sentAfter, 500); // wide margins: a loaded machine is slow, not wrong
    EXPECT_GE(shownAfter - sentAfter, 0);
    EXPECT_LT(shownAfter, 1000);
}

TEST_F(Shell, ShiftJisBothWaysAndACharacterSplitAcrossChunks) {
    Start();
    form->Edit1->setText("#:&U01=ア ﾟ#");
    form->Button2Click();
    EXPECT_EQ(line.ReceiveAll(100ms), "#:&U01=\x83\x41 \xDF#");
    // The literal is split because "\xDF00" would be read as one hex escape.
    line.Send("+35\xDF"
              "00\x83");
    ASSERT_TRUE(Gathered("+35\xDF"
                         "00\x83"));
    // 0x41 alone is "A"; only after the 0x83 that ended the previous chunk is it ア. ReceivedText
    // therefore holds raw bytes, and decoding waits for the display step.
    line.Send("\x41#");
    ASSERT_TRUE(Gathered("+35\xDF"
                         "00\x83\x41#"));
    form->Button3Click();
    EXPECT_EQ(form->Edit2->text(), QString("+35ﾟ00ア#"));
}

TEST_F(Shell, ZeroBytesAreLeftOutAndWhatFollowsThemKept) {
    EXPECT_EQ(ChunkText("ab\0cd\0", 6), "abcd");
    Start();
    // The explicit length keeps the zero byte; without it the string would end at "ab".
    line.Send(std::string("ab\0cd#", 6));
    ASSERT_TRUE(Gathered("abcd#"));
}

TEST_F(Shell, ClosingWhileBytesKeepArrivingIsClean) {
    Start();
    std::atomic<bool> stop{false};
    std::thread far([&] {
        while (!stop) {
            try {
                line.Send("0123456789#");
            } catch (...) {
                // An exception leaving a thread's function ends the program, so a send that fails
                // once the window has closed just ends the loop.
                return;
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    QTest::qWait(100);
    form->close();
    EXPECT_FALSE(form->Comm1.IsOpen());
    QTest::qWait(50); // hand-overs still queued are dropped, not run
    // The far end is still sending, so the window is destroyed under traffic too.
    form.reset();
    QTest::qWait(20);
    // Must precede join, which would otherwise wait on an endless loop; the thread uses stop and
    // line by reference, so it has to end before they do.
    stop = true;
    far.join();
    EXPECT_TRUE(reports.empty());
}
