// The object and constants window, offscreen, clicked where its design places each control.
#include "Unit1.h"
#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "testkit/PtyPair.h"
#include "testkit/ToolChecks.h"
#include "testkit/WindowFixture.h"
#include "testkit/WindowInput.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>
#include <map>

using namespace std::chrono_literals;

namespace {

// Drives the form with mouse and key input at fixed design positions, then compares the command a
// click queues, or the bytes that reach the line, with the expected text. Control rectangles are
// relative to the panel, so the helpers add kPanel to get window points. kPresses pairs button
// places with their commands and serves two tests: before Start the same clicks must queue
// nothing, after Start they must queue exactly these texts.
const QPoint kPanel(16, 104);

// The centre of a panel rectangle as a window point. For kMQuery (304, 56, 65, 25) the centre is
// (336, 68) and the result (352, 172).
QPoint At(const QRect& rect) {
    return kPanel + rect.center();
}

const QRect kMQuery(304, 56, 65, 25);
const QRect kUQuery(304, 136, 65, 25);
const QRect kUClear(384, 136, 65, 25);
const QRect kURegister(24, 192, 65, 25);
const QRect kRaSet(24, 272, 65, 25);
const QRect kDecSet(24, 328, 65, 25);
const QRect kMBar(224, 48, 49, 41);
const QRect kUBar(224, 120, 49, 41);

// Arrows of a vertical bar: a few pixels in from its ends.
QPoint UpArrow(const QRect& bar) {
    // For kMBar this is (248, 52) in the panel and (264, 156) in the window.
    return kPanel + QPoint(bar.center().x(), bar.top() + 4);
}
QPoint DownArrow(const QRect& bar) {
    // QRect::bottom() is top + height - 1: 88 for kMBar, so the click lands at panel y 84, still
    // inside the bar.
    return kPanel + QPoint(bar.center().x(), bar.bottom() - 4);
}

// Every visible button and what one click queues with the boxes as they start.
const Press kPresses[] = {
    {kMQuery, "#:&LM01#"},
    {{520, 56, 97, 25}, "#:*V#"},
    {kUQuery, "#:&LU01#"},
    {kUClear, "#:&U01=#"},
    {{520, 136, 97, 33}, "#:&URESET#"},
    {kURegister, "#:&U01=12:30:40 +08:09:15 abc comment#"},
    {{520, 200, 97, 33}, "#:&UNEW#"},
    {kRaSet, "#:&XRA00195000#"},
    {{304, 272, 75, 25}, "#:&XRA#"},
    {kDecSet, "#:&XDEC00195000#"},
    {{304, 328, 75, 25}, "#:&XDEC#"},
    {{104, 376, 105, 25}, "#:&XNEW#"},
    {{216, 376, 105, 25}, "#:&XRESET#"},
};

// ClickAt takes a panel rectangle and returns the queued command. Click takes a point already in
// window coordinates, as UpArrow and DownArrow give it, and returns nothing, for clicks whose
// effect is read from the bars and boxes.
struct CatalogTool : ToolWindowTest<TForm1> {
    QString ClickAt(const QRect& place) { return ClickInPanel(*form, kPanel, place); }
    void Click(QPoint windowPoint) { ClickAndTakeQueued(*form, windowPoint); }
    // findChild gives nullptr unless both name and type match, so a box renamed in the form must
    // be renamed in the tables here too.
    QLineEdit* Box(const char* name) { return form->findChild<QLineEdit*>(name); }
    QPushButton* Button(const char* name) { return form->findChild<QPushButton*>(name); }
};

} // namespace

TEST_F(CatalogTool, WindowAsDesigned) {
    EXPECT_EQ(form->windowTitle(), QString("QIRA MV-70 動作テスト\u30002008,8/3    KESTON WORKS"));
    EXPECT_EQ(form->size(), QSize(749, 526));
    EXPECT_EQ(form->pos(), QPoint(1, 1));
    EXPECT_EQ(form->Edit1->text(), "#:*V#");
    EXPECT_EQ(form->Edit2->geometry(), QRect(264, 72, 417, 27));
    EXPECT_EQ(form->Edit2->font().pixelSize(), 19);
    EXPECT_TRUE(form->Edit2->font().bold());
    EXPECT_EQ(form->Panel1->geometry(), QRect(16, 104, 705, 401));
    // Loading reports no change: the boxes keep their own text while the bars stand at 1.
    EXPECT_EQ(form->ScrollBar1->value(), 1);
    EXPECT_EQ(form->ScrollBar2->value(), 1);
    EXPECT_EQ(form->Edit3->text(), "01");
    EXPECT_EQ(form->Edit5->text(), "01");
}

TEST_F(CatalogTool, FontsAndColoursAsDesigned) {
    struct Look {
        const char* Name;
        int Pixels;
        bool Bold;
    };
    const Look looks[] = {
        {"Edit3", 27, false},   {"Edit5", 27, false},   {"Edit7", 15, false},
        {"Edit4", 16, false},   {"Edit6", 16, false},   {"Label5", 16, false},
        {"Label33", 16, false}, {"Button7", 12, true},  {"Button51", 12, true},
        {"Button9", 12, false}, {"Label18", 12, false},
    };
    for (const Look& look : looks) {
        const QWidget* control = form->findChild<QWidget*>(look.Name);
        // Ends the test at a missing name, before the pointer is used below.
        ASSERT_NE(control, nullptr) << look.Name;
        EXPECT_EQ(control->font().pixelSize(), look.Pixels) << look.Name;
        EXPECT_EQ(control->font().bold(), look.Bold) << look.Name;
    }
    // Taken from the running palette, not written as a fixed colour, so the check holds under
    // whatever tooltip colour the platform sets.
    const QColor tipBackground = QApplication::palette().color(QPalette::ToolTipBase);
    for (const QLabel* note : {form->Label5, form->Label33}) {
        EXPECT_TRUE(note->autoFillBackground());
        EXPECT_EQ(note->palette().color(QPalette::Window), tipBackground);
        EXPECT_EQ(note->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    for (const char* box : {"Edit7", "Edit4", "Edit6"})
        EXPECT_EQ(Box(box)->palette().color(QPalette::Text), QColor(Qt::black)) << box;
}

TEST_F(CatalogTool, NothingRespondsBeforeStart) {
    ExpectPressesQueueNothing(*form, kPanel, kPresses);
    // The bar is as dead as the buttons: a click on its arrow neither moves it nor rewrites the
    // box.
    Click(DownArrow(kMBar));
    EXPECT_EQ(form->ScrollBar1->value(), 1);
    EXPECT_EQ(form->Edit3->text(), "01");
}

TEST_F(CatalogTool, EveryButtonQueuesItsCommand) {
    Start();
    ExpectPressesQueueTheirCommands(*form, kPanel, kPresses);
}

TEST_F(CatalogTool, TheMBarWritesItsPositionIntoTheBox) {
    Start();
    Click(UpArrow(kMBar)); // already at 1: no change, the box keeps "01"
    EXPECT_EQ(form->Edit3->text(), "01");
    Click(DownArrow(kMBar));
    // The bar writes the plain number, "2" and not "02", so the command changes from &LM01 to &LM2
    // in form as well as in value.
    EXPECT_EQ(form->Edit3->text(), "2");
    EXPECT_EQ(ClickAt(kMQuery), "#:&LM2#");
    EXPECT_EQ(form->Edit5->text(), "01"); // the U box is not the M bar's

    // One below the top: the first click reaches 110 and the second must change nothing.
    form->ScrollBar1->setValue(109);
    Click(DownArrow(kMBar));
    Click(DownArrow(kMBar));
    EXPECT_EQ(form->ScrollBar1->value(), 110);
    EXPECT_EQ(ClickAt(kMQuery), "#:&LM110#");
}

TEST_F(CatalogTool, TheUBarGoesToTenAndBackToOne) {
    Start();
    // Nine steps up from 1 make 10.
    for (int i = 0; i < 9; ++i)
        Click(DownArrow(kUBar));
    EXPECT_EQ(form->Edit5->text(), "10");
    for (int i = 0; i < 12; ++i) // three more than needed: the top end holds
        Click(UpArrow(kUBar));
    // Back at its start the box reads "1", not the "01" it was loaded with, because the bar has
    // written it since.
    EXPECT_EQ(form->Edit5->text(), "1");
    EXPECT_EQ(ClickAt(kUQuery), "#:&LU1#");
    EXPECT_EQ(form->Edit3->text(), "01");
}

TEST_F(CatalogTool, KeysMoveTheFocusedBarAndTheEndsHold) {
    Start();
    ActivateWindow();
    Click(DownArrow(kUBar)); // the click also gives the bar the focus
    ASSERT_TRUE(form->ScrollBar2->hasFocus());
    struct Key {
        Qt::Key Pressed;
        const char* Box;
    };
    // The rows build on each other and start from 2, where the click above left the bar. A page
    // key moves by one, like an arrow key. End jumps to 32, where a further Down changes nothing,
    // and Home returns to 1.
    const Key keys[] = {
        {Qt::Key_Down, "3"}, {Qt::Key_PageDown, "4"}, {Qt::Key_Up, "3"},   {Qt::Key_PageUp, "2"},
        {Qt::Key_End, "32"}, {Qt::Key_Down, "32"},    {Qt::Key_Home, "1"},
    };
    for (const Key& key : keys) {
        QTest::keyClick(form->ScrollBar2, key.Pressed);
        EXPECT_EQ(form->Edit5->text(), key.Box) << key.Box;
    }
    // setValue holds the value within the bar's range, so 1000 ends as 32 here and as 110 on the M
    // bar.
    form->ScrollBar2->setValue(1000);
    EXPECT_EQ(form->Edit5->text(), "32");
    form->ScrollBar1->setValue(1000);
    EXPECT_EQ(form->Edit3->text(), "110");
}

TEST_F(CatalogTool, TypingDoesNotMoveTheBarAndTheNextChangeReplacesIt) {
    Start();
    // With the text selected, the keys replace "01" instead of adding to it.
    form->Edit3->selectAll();
    QTest::keyClicks(form->Edit3, "50");
    EXPECT_EQ(form->Edit3->text(), "50");
    EXPECT_EQ(form->ScrollBar1->value(), 1);
    EXPECT_EQ(ClickAt(kMQuery), "#:&LM50#");
    // The bar still stands at 1, so one step writes 2 over the typed 50, not 51.
    Click(DownArrow(kMBar));
    EXPECT_EQ(form->Edit3->text(), "2");
}

// Box texts go into the commands as typed: nothing trimmed, checked or added.
TEST_F(CatalogTool, BoxTextsAreSentUnchanged) {
    Start();
    // Each row gives a box, its text, the button to click and the command expected. The fourth row
    // expects U01 although the rows before it empty Edit5, so a row must start with the other
    // boxes at their first texts.
    const BoxText cases[] = {
        {"Edit5", "", kUQuery, "#:&LU#"},
        {"Edit5", "", kUClear, "#:&U=#"},
        {"Edit5", "", kURegister, "#:&U=12:30:40 +08:09:15 abc comment#"},
        {"Edit7", "", kURegister, "#:&U01=#"},
        {"Edit7", "12:30:40 +08:09:15 abc ", kURegister, "#:&U01=12:30:40 +08:09:15 abc #"},
        {"Edit7", " x#y", kURegister, "#:&U01= x#y#"},
        {"Edit3", " 7 ", kMQuery, "#:&LM 7 #"},
        {"Edit3", "1#", kMQuery, "#:&LM1##"},
        {"Edit4", "", kRaSet, "#:&XRA#"},
        {"Edit4", "123", kRaSet, "#:&XRA123#"},
        {"Edit6", "0019 5000", kDecSet, "#:&XDEC0019 5000#"},
        {"Edit6", "ＡＢ", kDecSet, "#:&XDECＡＢ#"},
    };
    ExpectBoxTextsSentUnchanged(*form, kPanel, cases);
}

TEST_F(CatalogTool, EverythingVisibleShowsWithinThePanel) {
    ExpectVisibleControlsWithinPanel(*form);
}

TEST_F(CatalogTool, HiddenButtonsAreOutOfSightAndTakeNoInputBeforeStart) {
    ActivateWindow();
    ExpectHiddenPowerDownButtonsInert(*form);
}

TEST_F(CatalogTool, HiddenButtonsAreReachedWithTabAndSendFromTheKeyboard) {
    Start();
    ActivateWindow();
    ExpectHiddenPowerDownButtonsSend(*form);
}

TEST_F(CatalogTool, CommandsReachTheLine) {
    Start();
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(line.Receive(5, 2s), "#:*V#");

    form->Edit7->setText("1 ");
    PressAt(*form, At(kURegister));
    ReleaseAt(*form, At(kURegister));
    // Waits for the send timer to stop. Were the command still waiting, the presses below could
    // replace it before it went out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Timer2->Enabled(); }, 2000));
    EXPECT_EQ(line.Receive(10, 2s), "#:&U01=1 #");

    // Two buttons within one period of the send timer: only the later command goes out.
    PressAt(*form, At(kMQuery));
    ReleaseAt(*form, At(kMQuery));
    PressAt(*form, At({104, 376, 105, 25}));
    ReleaseAt(*form, At({104, 376, 105, 25}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Timer2->Enabled(); }, 2000));
    // The whole received text is compared, so a leftover "#:&LM01#" before or after it would fail
    // the test.
    EXPECT_EQ(line.ReceiveAll(200ms), "#:&XNEW#");
    EXPECT_TRUE(reports.empty());
}

// What the user reads must show whole: no caption wider than the inside of its button.
TEST_F(CatalogTool, EveryCaptionFitsItsButton) {
    ExpectCaptionsFitTheirButtons(*form);
}

TEST(CatalogToolLanguage, CaptionsFitInEveryLanguageAndJapaneseStaysAsWritten) {
    // Passes a function that makes the form, so the helper decides when a window is built.
    ExpectCaptionsTranslated([] { return std::make_unique<TForm1>(); });
}
