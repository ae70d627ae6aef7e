// The backlash window, offscreen, clicked where its design places each control.
#include "Unit1.h"
#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "testkit/PtyPair.h"
#include "testkit/ToolChecks.h"
#include "testkit/WindowFixture.h"
#include "testkit/WindowInput.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Drives the backlash window by clicking at fixed places and checks the labels, the bar values and
// the queued commands. The tables pair places with expected commands, and the point helpers turn a
// place within the panel or a bar into a window point. Tests that expect a response call Start
// first, because buttons and arrows do nothing before it. Commands are mostly read from the queue,
// but one test lets them go out and reads them from the line.
const QPoint kPanel(16, 120);

// Window point at the middle of a control placed at `rect` within the panel.
QPoint At(const QRect& rect) {
    // For the RA set button at (408, 72), sized 49 by 25, the centre is (432, 84), which gives
    // window point (448, 204).
    return kPanel + rect.center();
}

// The panel's buttons and what one click queues with the amounts at 40.
const Press kPresses[] = {
    {{8, 24, 49, 17}, "#:RS#"},     {{8, 48, 49, 17}, "#:RM#"},
    {{8, 72, 49, 17}, "#:RC#"},     {{8, 96, 49, 17}, "#:RG#"},
    {{8, 128, 49, 17}, "#:/KY0#"},  {{8, 144, 49, 17}, "#:/KY1#"},
    {{8, 288, 49, 17}, "#:*V#"},    {{408, 72, 49, 25}, "#:/BR0028#"},
    {{464, 72, 49, 25}, "#:/BR#"},  {{408, 176, 49, 25}, "#:/BD0028#"},
    {{464, 176, 49, 25}, "#:/BD#"}, {{248, 280, 65, 25}, "#:/NEW#"},
};

// A jog button queues one command when pressed and another when released, so it can't share the
// one-command rows of kPresses.
struct Jog {
    QRect Place;
    const char* Move;
    const char* Stop;
};

const Jog kJogs[] = {
    {{64, 176, 49, 33}, "#:Mn#", "#:Qn#"},
    {{64, 240, 49, 33}, "#:Ms#", "#:Qs#"},
    {{8, 208, 49, 33}, "#:Me#", "#:Qe#"},
    {{120, 208, 49, 33}, "#:Mw#", "#:Qw#"},
};

const QRect kRaBar(200, 64, 129, 33);
const QRect kDecBar(200, 168, 129, 33);
// The set buttons repeat places from kPresses, so a moved button must be changed in both.
const QRect kRaSet(408, 72, 49, 25);
const QRect kDecSet(408, 176, 49, 25);

// Arrows of a horizontal bar: a few pixels in from its ends.
QPoint LeftArrow(const QRect& bar) {
    // For kRaBar this is panel point (204, 80), so window point (220, 200).
    return kPanel + QPoint(bar.left() + 4, bar.center().y());
}
// QRect::right() is the last column inside, 200 + 129 - 1 = 328 for kRaBar, so the click lands at
// panel x 324.
QPoint RightArrow(const QRect& bar) {
    return kPanel + QPoint(bar.right() - 4, bar.center().y());
}

// Where the style draws a part of the bar, in the bar's own coordinates.
QRect PartOf(const QScrollBar* bar, QStyle::SubControl part) {
    // The option is filled by hand because QScrollBar keeps its own initStyleOption protected. The
    // thumb's place follows from the range and the current position, so a rectangle taken earlier
    // is stale once the value changes.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// A move event has no button that caused it, hence NoButton, but the held left button must be
// listed or the bar ignores the move. sendEvent delivers at once, so the value and labels can be
// checked right after the call.
void MoveHeld(QWidget* widget, QPoint local) {
    QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

struct GearPlay : ToolWindowTest<TForm1> {
    QString ClickAt(const QRect& place) { return ClickInPanel(*form, kPanel, place); }
};

} // namespace

TEST_F(GearPlay, WindowAsDesigned) {
    EXPECT_EQ(form->windowTitle(), QString("QIRA MV-30\u3000BACKLASH V1.0  / KESTON WORKS"));
    EXPECT_EQ(form->size(), QSize(587, 448));
    EXPECT_EQ(form->pos(), QPoint(4, 3));
    EXPECT_EQ(form->Edit1->text(), "#:*G#");
    EXPECT_EQ(form->GroupBox2->geometry(), QRect(112, 16, 73, 89));
    EXPECT_EQ(form->Panel1->geometry(), QRect(16, 120, 553, 313));
    for (TLabel* decimal : {form->Label9, form->Label10}) {
        EXPECT_EQ(decimal->text(), "40");
        EXPECT_EQ(decimal->font().pixelSize(), 32);
    }
    // 40 is 2 * 16 + 8, so hexadecimal 28, padded to four digits.
    EXPECT_EQ(form->Label12->text(), "0028");
    EXPECT_EQ(form->Label13->text(), "0028");
    for (QScrollBar* bar : {form->ScrollBar1, form->ScrollBar2}) {
        EXPECT_EQ(bar->orientation(), Qt::Horizontal);
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 300);
        EXPECT_EQ(bar->value(), 40);
    }
}

TEST_F(GearPlay, NothingRespondsBeforeStart) {
    ExpectPressesQueueNothing(*form, kPanel, kPresses);
    for (const Jog& jog : kJogs) {
        // Press and release are sent separately, and the queue is read after both, so neither half
        // of a jog may have queued anything.
        PressAt(*form, At(jog.Place));
        ReleaseAt(*form, At(jog.Place));
        EXPECT_EQ(TakeQueued(*form), "") << jog.Move;
    }
    // One bar is tried upwards and the other downwards; from 40 there is room both ways, so a step
    // that took effect would show.
    ClickAndTakeQueued(*form, RightArrow(kRaBar));
    ClickAndTakeQueued(*form, LeftArrow(kDecBar));
    EXPECT_EQ(form->ScrollBar1->value(), 40);
    EXPECT_EQ(form->ScrollBar2->value(), 40);
    EXPECT_EQ(form->Label9->text(), "40");
}

TEST_F(GearPlay, EveryButtonQueuesItsCommand) {
    Start();
    ExpectPressesQueueTheirCommands(*form, kPanel, kPresses);
}

TEST_F(GearPlay, JogPadMovesOnPressAndStopsOnRelease) {
    Start();
    for (const Jog& jog : kJogs) {
        PressAt(*form, At(jog.Place));
        // TakeQueued empties the queue, so the check after the release sees the stop command
        // alone.
        EXPECT_EQ(TakeQueued(*form), jog.Move);
        ReleaseAt(*form, At(jog.Place));
        EXPECT_EQ(TakeQueued(*form), jog.Stop);
    }
}

struct Amount {
    int Value;
    const char* Decimal;
    const char* Hex;
};

// The rows cover both ends of the range, the starting amount, a value with letter digits and one
// that needs three zeros of padding. 300 is 1 * 256 + 2 * 16 + 12, hence 012C.
const Amount kAmounts[] = {
    {0, "0", "0000"},     {40, "40", "0028"}, {255, "255", "00FF"},
    {300, "300", "012C"}, {9, "9", "0009"},
};

TEST_F(GearPlay, EachAxisShowsAndSendsItsOwnAmount) {
    Start();
    for (const Amount& amount : kAmounts) {
        form->ScrollBar1->setValue(amount.Value);
        EXPECT_EQ(form->Label9->text(), amount.Decimal);
        EXPECT_EQ(form->Label12->text(), amount.Hex);
        EXPECT_EQ(ClickAt(kRaSet), QString("#:/BR") + amount.Hex + "#");
        // The other axis is untouched.
        EXPECT_EQ(form->Label10->text(), "40");
        EXPECT_EQ(form->Label13->text(), "0028");
        EXPECT_EQ(ClickAt(kDecSet), "#:/BD0028#");
    }
    // The first loop leaves this bar at 9; it goes back to 40 because the second loop expects the
    // RA side to show and send 40 throughout.
    form->ScrollBar1->setValue(40);
    for (const Amount& amount : kAmounts) {
        form->ScrollBar2->setValue(amount.Value);
        EXPECT_EQ(form->Label10->text(), amount.Decimal);
        EXPECT_EQ(form->Label13->text(), amount.Hex);
        EXPECT_EQ(ClickAt(kDecSet), QString("#:/BD") + amount.Hex + "#");
        EXPECT_EQ(form->Label9->text(), "40");
        EXPECT_EQ(form->Label12->text(), "0028");
        EXPECT_EQ(ClickAt(kRaSet), "#:/BR0028#");
    }
}

TEST_F(GearPlay, ArrowsStepByOneAndStopAtTheEnds) {
    Start();
    EXPECT_EQ(ClickAndTakeQueued(*form, RightArrow(kRaBar)), ""); // moving sends nothing
    EXPECT_EQ(form->Label9->text(), "41");
    EXPECT_EQ(form->Label12->text(), "0029");
    ClickAndTakeQueued(*form, LeftArrow(kRaBar));
    // Two steps down from 41 give 39, which is 2 * 16 + 7 and is sent as 0027.
    ClickAndTakeQueued(*form, LeftArrow(kRaBar));
    EXPECT_EQ(form->Label9->text(), "39");
    EXPECT_EQ(ClickAt(kRaSet), "#:/BR0027#");

    // Each bar is put at one end and stepped outwards; the value must stay there and not wrap or
    // pass the limit.
    form->ScrollBar1->setValue(300);
    ClickAndTakeQueued(*form, RightArrow(kRaBar));
    EXPECT_EQ(form->ScrollBar1->value(), 300);
    EXPECT_EQ(form->Label12->text(), "012C");
    form->ScrollBar2->setValue(0);
    ClickAndTakeQueued(*form, LeftArrow(kDecBar));
    EXPECT_EQ(form->ScrollBar2->value(), 0);
    EXPECT_EQ(form->Label10->text(), "0");
    EXPECT_EQ(ClickAt(kDecSet), "#:/BD0000#");
    EXPECT_EQ(form->Label9->text(), "300"); // the other axis kept its amount
}

// Qt moves a bar by its page step on a trough click, and that step is 10 by default, so this
// passes only while the form sets it to 1.
TEST_F(GearPlay, ATroughClickStepsByOne) {
    Start();
    const QRect thumb = PartOf(form->ScrollBar1, QStyle::SC_ScrollBarSlider);
    // Ten pixels right of the thumb is trough, since at 40 of 300 the thumb sits near the left
    // end.
    const QPoint beyond(thumb.right() + 10, thumb.center().y());
    // PartOf answers in the bar's own coordinates, so the bar's corner and the panel's offset are
    // both added.
    ClickAndTakeQueued(*form, kPanel + kRaBar.topLeft() + beyond);
    EXPECT_EQ(form->ScrollBar1->value(), 41);
    EXPECT_EQ(form->Label12->text(), "0029");
}

TEST_F(GearPlay, KeysMoveTheFocusedBar) {
    Start();
    form->activateWindow();
    // A widget has the focus only while its window is active, so the focus check below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ClickAndTakeQueued(*form, RightArrow(kDecBar)); // a click gives the bar the focus
    ASSERT_TRUE(form->ScrollBar2->hasFocus());
    EXPECT_EQ(form->Label10->text(), "41");
    QTest::keyClick(form->ScrollBar2, Qt::Key_Right);
    EXPECT_EQ(form->Label10->text(), "42");
    QTest::keyClick(form->ScrollBar2, Qt::Key_Left);
    QTest::keyClick(form->ScrollBar2, Qt::Key_Left);
    EXPECT_EQ(form->Label10->text(), "40");
    // On a scroll bar Page Down raises the value, here by the page step of 1, from 40 to 41.
    QTest::keyClick(form->ScrollBar2, Qt::Key_PageDown);
    EXPECT_EQ(form->Label10->text(), "41");
    QTest::keyClick(form->ScrollBar2, Qt::Key_End);
    EXPECT_EQ(form->Label13->text(), "012C");
    QTest::keyClick(form->ScrollBar2, Qt::Key_Home);
    EXPECT_EQ(form->Label13->text(), "0000");
    EXPECT_EQ(form->Label9->text(), "40");
}

TEST_F(GearPlay, DraggingTheThumbUpdatesTheDisplaysAsItMoves) {
    Start();
    TScrollBar* bar = form->ScrollBar1;
    // Gripping the middle of the thumb leaves room on both sides, so the press can't land on an
    // arrow or the trough.
    const QPoint grip = PartOf(bar, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grip);
    // Without a held thumb the moves below would change nothing, so the test stops here.
    ASSERT_TRUE(bar->isSliderDown());
    int last = bar->value();
    for (int dx = 8; dx <= 40; dx += 8) {
        MoveHeld(bar, grip + QPoint(dx, 0));
        // 300 units over a bar 129 pixels wide is more than two per pixel, so each 8-pixel move
        // must raise the value.
        EXPECT_GT(bar->value(), last);
        last = bar->value();
        EXPECT_EQ(form->Label9->text(), QString::number(last));
        EXPECT_EQ(form->Label12->text(),
                  QString::number(last, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    // The pointer leaves the bar by a little only, at the same height, because some styles snap
    // the thumb back when it strays far.
    const QPoint pastTheEnd(bar->width() + 10, grip.y());
    MoveHeld(bar, pastTheEnd);
    EXPECT_EQ(form->Label9->text(), "300");
    EXPECT_EQ(form->Label12->text(), "012C");
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, pastTheEnd);
    // Read after the release, this covers the whole drag, including letting go.
    EXPECT_EQ(TakeQueued(*form), ""); // only the set button sends
    EXPECT_EQ(form->Label10->text(), "40");
}

TEST_F(GearPlay, EverythingShowsWithinThePanel) {
    form->ScrollBar1->setValue(300);
    form->ScrollBar2->setValue(300);
    // Only direct children are taken, because a widget's geometry is relative to its parent and
    // would not compare with the panel's rectangle further down.
    for (QWidget* child : form->Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(form->Panel1->rect().contains(child->geometry()))
            << child->objectName().toStdString();
    // The widest amount stays clear of the set button beside it.
    EXPECT_LE(form->Label9->geometry().right(), kRaSet.left());
    EXPECT_LE(form->Label10->geometry().right(), kDecSet.left());
}

TEST_F(GearPlay, CommandsReachTheLine) {
    Start();
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(line.Receive(5, 2s), "#:*G#");
    form->ScrollBar1->setValue(300);
    // ClickAt would take the command out of the queue before it could be written, so the press and
    // release are sent without reading it.
    PressAt(*form, At(kRaSet));
    ReleaseAt(*form, At(kRaSet));
    // Written when the send timer fires, which needs the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Timer2->Enabled(); }, 2000));
    EXPECT_EQ(line.Receive(10, 2s), "#:/BR012C#");
    EXPECT_TRUE(reports.empty());
}

// What the user reads must show whole: no caption wider than the inside of its button.
TEST_F(GearPlay, EveryCaptionFitsItsButton) {
    ExpectCaptionsFitTheirButtons(*form);
}

TEST(GearPlayLanguage, CaptionsFitInEveryLanguageAndJapaneseStaysAsWritten) {
    // The helper is given a way to build the window instead of a finished one, so this test needs
    // no fixture.
    ExpectCaptionsTranslated([] { return std::make_unique<TForm1>(); });
}
