// The jog pad on the shell window, offscreen, with a pseudo-terminal as its line: a press moves,
// the release stops, the keyboard sends nothing, and a hold that loses its release (a box takes
// the mouse) stops all the same, once.
#include "JogPad.h"
#include "platform/ui/Application.h"
#include "testkit/WindowFixture.h"
#include "testkit/WindowInput.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Jog {
    const char* Name;
    const char* Caption;
    QPoint TJogPadPlace::*Place; // in the panel
    std::string Move, Stop;
};

const Jog kJogs[] = {
    {"BitBtn1", "DU", &TJogPadPlace::Up, "#:Mn#", "#:Qn#"},
    {"BitBtn2", "DD", &TJogPadPlace::Down, "#:Ms#", "#:Qs#"},
    {"BitBtn3", "RL", &TJogPadPlace::Left, "#:Me#", "#:Qe#"},
    {"BitBtn4", "RR", &TJogPadPlace::Right, "#:Mw#", "#:Qw#"},
};

struct JogPad : ShellWindowTest {
    void SetUp() override {
        ShellWindowTest::SetUp();
        MakeWindow(AddTestJogPad);
    }
    TBitBtn* Button(const Jog& jog) {
        auto* button = form->Panel1->findChild<TBitBtn*>(jog.Name);
        EXPECT_NE(button, nullptr) << jog.Name;
        return button;
    }
    void Press(const Jog& jog) { QTest::mousePress(Button(jog), Qt::LeftButton); }
    void Release(const Jog& jog) { QTest::mouseRelease(Button(jog), Qt::LeftButton); }
    std::string Queued() { return TakeQueued(*form).toStdString(); }
};

} // namespace

TEST_F(JogPad, FourButtonsWhereThePlaceSaysWithTheirCaptions) {
    for (const Jog& jog : kJogs) {
        TBitBtn* button = Button(jog);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), QRect(kTestJogPad.*jog.Place, QSize(49, 33))) << jog.Name;
        EXPECT_EQ(button->text().toStdString(), jog.Caption) << jog.Name;
    }
}

TEST_F(JogPad, HeldPastTheSendStepSendsMoveThenStop) {
    Start();
    for (const Jog& jog : kJogs) {
        Press(jog);
        ASSERT_TRUE(form->Timer2->Enabled());
        form->Button2Click(); // what Timer2 does when it fires
        EXPECT_EQ(line.ReceiveAll(100ms), jog.Move);
        Release(jog);
        ASSERT_TRUE(form->Timer2->Enabled());
        form->Button2Click();
        EXPECT_EQ(line.ReceiveAll(100ms), jog.Stop);
    }
}

TEST_F(JogPad, ReleasedWithinOneSendPeriodSendsOnlyTheStop) {
    Start();
    for (const Jog& jog : kJogs) {
        Press(jog);
        Release(jog);
        form->Button2Click();
        EXPECT_EQ(line.ReceiveAll(100ms), jog.Stop);
    }
}

TEST_F(JogPad, TheKeyboardSendsNothing) {
    Start();
    ActivateWindow();
    for (const Jog& jog : kJogs) {
        TBitBtn* button = Button(jog);
        ASSERT_NE(button, nullptr);
        button->setFocus();
        int activations = 0; // the keys do reach the button
        QObject::connect(button, &QPushButton::clicked, [&activations] { ++activations; });
        Queued();
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_GE(activations, 1) << jog.Move;
        EXPECT_EQ(Queued(), "") << jog.Move;
    }
    EXPECT_EQ(line.ReceiveAll(100ms), "");
}

// A held jog button whose release can no longer come (an error box takes the mouse) queues its
// stop; the release that finally comes queues nothing more.
TEST_F(JogPad, HoldEndedByAnErrorBoxQueuesTheStop) {
    Start();
    onReport = [] { RunModalHooks(); }; // as the real error box does before it opens
    for (const Jog& jog : kJogs) {
        reports.clear();
        Press(jog);
        ASSERT_EQ(Queued(), jog.Move);
        ASSERT_EQ(line.Receive(5, 5s), jog.Move); // sent, as the send timer would
        // A send that fails while the button is held: too long for the output queue.
        form->Edit1->setText(QString(4097, 'x'));
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        ASSERT_EQ(reports.size(), 1u);
        // The stop is not held back by the open box: it went out as the box opened.
        EXPECT_EQ(line.Receive(5, 5s), jog.Stop);
        EXPECT_EQ(Queued(), "");
        Release(jog);
        EXPECT_EQ(Queued(), "");
    }
}

// The modal hooks run EndHeldButtons, which ends a hold once: a second run queues nothing, nor
// does the release that comes at last.
TEST_F(JogPad, HoldEndedByModalHooksQueuesTheStopOnce) {
    Start();
    const Jog& right = kJogs[3];
    Press(right);
    Queued();
    RunModalHooks();
    EXPECT_EQ(Queued(), right.Stop);
    RunModalHooks();
    EXPECT_EQ(Queued(), "");
    Release(right);
    EXPECT_EQ(Queued(), "");
}

// What the test kit takes from the window goes out as the send timer would send it, so the next
// input meets the window in a state it can be in: after a stop the kit once left the policy
// believing a stop waited, and the next press first wrote the emptied command line.
TEST_F(JogPad, WhatTheTestKitTakesGoesOutAsTheWindowSendsIt) {
    Start();
    const Jog& up = kJogs[0];
    const Jog& right = kJogs[3];
    Press(up);
    Release(up);
    EXPECT_EQ(Queued(), up.Stop); // a tap sends only the stop
    Press(right);
    EXPECT_EQ(Queued(), right.Move);
    Release(right);
    EXPECT_EQ(Queued(), right.Stop);
    EXPECT_EQ(Queued(), "");
    EXPECT_EQ(line.ReceiveAll(100ms), up.Stop + right.Move + right.Stop);
    EXPECT_TRUE(reports.empty());
}
