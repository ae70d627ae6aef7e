/*
 * Drives the controls with simulated mouse and keyboard input inside a TForm and checks what their
 * handlers recorded. The BitBtnFixture tests compare a log of press and release events, where
 * order and number both matter. The others build their own form and look at click counts, reported
 * positions, focus or drawn pixels. The controls are made with new and go with their form, so no
 * test deletes one.
 */
#include "Controls.h"
#include "Form.h"

#include <QTest>

#include <gtest/gtest.h>

// The form is declared before the button because the button's initialiser takes it as parent. Both
// handlers write to one log, so a missing, doubled or misplaced event shows up in the comparison.
struct BitBtnFixture : ::testing::Test {
    TForm form{"Form1", "t", {0, 0}, {200, 100}};
    TBitBtn* button = new TBitBtn(&form, "BitBtn1", "DU", {10, 10, 49, 33});
    std::vector<std::string> log;
    void SetUp() override {
        button->OnMouseDown = [this] { log.push_back("down"); };
        button->OnMouseUp = [this] { log.push_back("up"); };
        form.show();
    }
};

TEST_F(BitBtnFixture, PressAndReleaseRaiseDownAndUp) {
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    // The first release has ended the hold, so the right button starts a new one and adds its own
    // pair.
    QTest::mousePress(button, Qt::RightButton);
    QTest::mouseRelease(button, Qt::RightButton);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "down", "up"}));
}

// Keys reach the button without a mouse press, so held_ stays false and neither handler has a
// reason to run.
TEST_F(BitBtnFixture, KeyboardActivationRaisesNothing) {
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_TRUE(log.empty());
}

TEST_F(BitBtnFixture, AHoldThatLosesItsReleaseEndsAsIfReleased) {
    QTest::mousePress(button, Qt::LeftButton);
    button->EndHold();                           // what the window does as a modal box opens
    QTest::mouseRelease(button, Qt::LeftButton); // arrives late, if at all: no second up
    QTest::mousePress(button, Qt::LeftButton);
    // No release is sent for this second press: the last "up" can only come from changeEvent
    // seeing the button disabled.
    button->setEnabled(false);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "down", "up"}));
}

// The label and the bevel are made after the button, so Qt would stack them above it if their
// constructors did not lower them. The point (20, 15) lies within the button and the bevel, and
// the label starts just above and left of it.
TEST(Controls, LabelsAndBevelsLieBelowAndLetClicksThrough) {
    TForm form("Form1", "t", {0, 0}, {200, 100});
    int clicks = 0;
    auto* button = new TButton(&form, "Button1", "B", {0, 0, 100, 40});
    new TLabel(&form, "Label1", "a label over the button", {10, 10});
    new TBevel(&form, "Bevel1", {0, 0, 200, 100});
    button->OnClick = [&] { ++clicks; };
    form.show();
    QWidget* hit = form.childAt(20, 15);
    // Stops the test here on a mismatch, since the click below needs a valid widget.
    ASSERT_EQ(hit, button);
    QTest::mouseClick(hit, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(Controls, DisabledPanelTakesNoInputAndClipsButKeepsFocusOrder) {
    TForm form("Form1", "t", {0, 0}, {300, 100});
    auto* panel = new TPanel(&form, "Panel1", {10, 10, 200, 80});
    int clicks = 0;
    auto* inside = new TButton(panel, "Button4", "in", {0, 0, 50, 20});
    // Spans x from -480 to -432 in the panel, wholly left of its visible area, yet it comes next
    // after the first button in the tab order.
    auto* hidden = new TButton(panel, "Button36", ":/PD1#", {-480, 0, 49, 17});
    inside->OnClick = hidden->OnClick = [&] { ++clicks; };
    panel->setEnabled(false);
    form.show();
    QTest::mouseClick(inside, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(hidden->visibleRegion().boundingRect().isValid()); // nothing of it shows
    panel->setEnabled(true);
    form.activateWindow();
    // Keyboard focus is given only within the active window, so the test waits before relying on
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    inside->setFocus();
    QTest::keyClick(&form, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), hidden);
    QTest::keyClick(hidden, Qt::Key_Space);
    // The click on the disabled panel counted nothing; this one is the Space key on the clipped
    // button.
    EXPECT_EQ(clicks, 1);
}

// From 40 one step up gives 41, and two page steps of 1 down give 40 and 39. Setting 39 again is
// silent, 1000 becomes the maximum 300, and a further step up stays there, so four reports remain.
// The starting 40 is not among them.
TEST(Controls, ScrollBarReportsEveryChangeAndOnlyChanges) {
    TForm form("Form1", "t", {0, 0}, {300, 100});
    auto* bar = new TScrollBar(&form, "ScrollBar1", Qt::Horizontal, {0, 0, 129, 33}, 0, 300, 40);
    std::vector<int> seen;
    bar->OnChange = [&] { seen.push_back(bar->value()); };
    form.show();
    EXPECT_EQ(bar->value(), 40);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->setValue(39);   // same position: no report
    bar->setValue(1000); // clamped
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(seen, (std::vector<int>{41, 40, 39, 300}));
}

TEST(Controls, ScrollBarKeysStepTheWayTheyPoint) {
    TForm form("Form1", "t", {0, 0}, {300, 100});
    auto* across = new TScrollBar(&form, "ScrollBar1", Qt::Horizontal, {0, 0, 129, 33}, 0, 300, 40);
    auto* down = new TScrollBar(&form, "ScrollBar2", Qt::Vertical, {150, 0, 49, 41}, 1, 110, 1);
    form.show();
    struct Case {
        TScrollBar* bar;
        Qt::Key key;
        int expected;
    } cases[] = {
        {across, Qt::Key_Right, 41}, {across, Qt::Key_Left, 40}, {across, Qt::Key_PageDown, 41},
        {across, Qt::Key_End, 300},  {across, Qt::Key_Home, 0},  {down, Qt::Key_Down, 2},
        {down, Qt::Key_Up, 1},       {down, Qt::Key_Up, 1},      {down, Qt::Key_End, 110},
    };
    // The cases build on each other, each starting where the last one left its bar: Right makes 41
    // of 40, Left goes back to 40, PageDown gives 41 again. The second Up on the vertical bar
    // finds it at its minimum 1 and leaves it there. Reordering the cases changes the expected
    // values.
    for (const Case& c : cases) {
        QTest::keyClick(c.bar, c.key);
        EXPECT_EQ(c.bar->value(), c.expected) << c.bar->objectName().toStdString() << " " << c.key;
    }
    EXPECT_EQ(across->focusPolicy(), Qt::StrongFocus);
}

namespace {

// The darkest grey level among a widget's pixels: its text, on a light box.
int DarkestGrey(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    // Starts at white, so each pixel can only lower it.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

} // namespace

// The reply box takes no input, but its text reads as well as an enabled box's.
TEST(Controls, AShowOnlyEditTakesNoInputYetDrawsItsTextInTheNormalColour) {
    // Three boxes with the same text differ only in state: enabled, ShowOnly and plainly disabled.
    // The enabled one gives the reference darkness, so the test does not depend on the exact
    // colours of the style.
    TForm form("Form1", "t", {0, 0}, {300, 100});
    auto* normal = new TEdit(&form, "Edit1", "12:34:56#", {10, 10, 200, 20});
    auto* shown = new TEdit(&form, "Edit2", "12:34:56#", {10, 40, 200, 20});
    auto* disabled = new TEdit(&form, "Edit3", "12:34:56#", {10, 70, 200, 20});
    shown->ShowOnly();
    disabled->setEnabled(false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(shown->isEnabled());
    // Sent straight to the disabled box; the unchanged text shows that it was not taken in.
    QTest::keyClicks(shown, "x");
    EXPECT_EQ(shown->text(), "12:34:56#");
    EXPECT_NEAR(DarkestGrey(shown), DarkestGrey(normal), 16); // its box is grey: a little blending
    // With a reference of 0, the ShowOnly text may be as light as 16, while the plainly disabled
    // text must be lighter than 40. The gap keeps the two outcomes apart.
    EXPECT_GT(DarkestGrey(disabled), DarkestGrey(normal) + 40); // what it was: pale
}
