// The site settings window, offscreen, clicked where its design places each control.
#include "Unit1.h"
#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "testkit/PtyPair.h"
#include "testkit/ToolChecks.h"
#include "testkit/WindowFixture.h"
#include "testkit/WindowInput.h"

#include <QApplication>
#include <QFrame>
#include <QTest>

#include <gtest/gtest.h>
#include <map>

using namespace std::chrono_literals;

namespace {

// Corner of Panel1 in the window, added to the panel places below before a click. WindowAsDesigned
// checks the same 24, 112 on the panel itself.
const QPoint kPanel(24, 112);

// The middle of a panel place, in window coordinates: kLongitudeSet has its center at 272, 72, so
// the click lands at 296, 184.
QPoint At(const QRect& rect) {
    return kPanel + rect.center();
}

// These places have names because both kPresses and the box cases use them; the buttons that
// appear only in kPresses have theirs written out there.
const QRect kLongitudeQuery(16, 64, 65, 25);
const QRect kLongitudeSet(248, 64, 49, 17);
const QRect kLatitudeSet(576, 64, 49, 17);
const QRect kOffsetSet(248, 160, 49, 17);
const QRect kDateSet(248, 256, 49, 17);
const QRect kTimeSet(576, 256, 49, 17);

// Every visible button and what one click queues with the boxes as they start.
const Press kPresses[] = {
    {kLongitudeQuery, "#:Gg#"},   {kLongitudeSet, ":&Sg135*00#"}, {{352, 64, 65, 25}, "#:Gt#"},
    {kLatitudeSet, ":St+35*00#"}, {{16, 160, 65, 25}, "#:GG#"},   {kOffsetSet, ":&SG+09.0#"},
    {{16, 256, 65, 25}, "#:GC#"}, {kDateSet, ":SC04/27/08#"},     {{352, 256, 65, 25}, "#:GL#"},
    {kTimeSet, ":SL12:00:00#"},   {{16, 336, 65, 17}, "#:GS#"},   {{352, 360, 65, 25}, "#:/NEW#"},
    {{16, 368, 65, 17}, "#:*V#"},
};

struct SiteSetup : ToolWindowTest<TForm1> {
    QString ClickAt(const QRect& place) { return ClickInPanel(*form, kPanel, place); }
};

} // namespace

TEST_F(SiteSetup, WindowAsDesigned) {
    EXPECT_EQ(form->windowTitle(), QString("QIRA MV-70 観測地情報 V2.00  / KESTON WORKS"));
    EXPECT_EQ(form->size(), QSize(749, 526));
    EXPECT_EQ(form->pos(), QPoint(3, 3));
    EXPECT_EQ(form->Edit1->text(), "#:*V#");
    EXPECT_EQ(form->Edit2->geometry(), QRect(264, 72, 417, 27));
    EXPECT_EQ(form->Edit2->font().pixelSize(), 19);
    EXPECT_TRUE(form->Edit2->font().bold());
    EXPECT_EQ(form->Panel1->geometry(), QRect(24, 112, 705, 393));
    EXPECT_EQ(form->findChild<QLabel*>("Label21")->text(),
              QString("経度　緯度　時差　を変更したら実行してください\u3000"));
}

TEST_F(SiteSetup, NothingRespondsBeforeStart) {
    ExpectPressesQueueNothing(*form, kPanel, kPresses);
}

TEST_F(SiteSetup, EveryButtonQueuesItsCommand) {
    // Without this the clicks would queue nothing, as NothingRespondsBeforeStart shows for the
    // same table.
    Start();
    ExpectPressesQueueTheirCommands(*form, kPanel, kPresses);
}

// A set command is its prefix and the box's text as typed, whatever that holds.
TEST_F(SiteSetup, BoxTextsAreSentUnchanged) {
    Start();
    // Each row names a box, the text put in it, the button clicked and the command expected.
    // Nothing is added, trimmed or converted: "135*30" goes out without a closing "#", the blanks
    // around " +09.0# " stay, an empty date leaves the bare prefix ":SC", and full-width digits
    // remain full-width.
    const BoxText cases[] = {
        {"Edit3", "135*30", kLongitudeSet, ":&Sg135*30"},
        {"Edit3", "", kLongitudeQuery, "#:Gg#"}, // queries ignore the box
        {"Edit4", "+35#*00#", kLatitudeSet, ":St+35#*00#"},
        {"Edit5", " +09.0# ", kOffsetSet, ":&SG +09.0# "},
        {"Edit6", "", kDateSet, ":SC"},
        {"Edit7", "12:00:00", kTimeSet, ":SL12:00:00"},
        {"Edit7", "２３：００", kTimeSet, ":SL２３：００"},
    };
    ExpectBoxTextsSentUnchanged(*form, kPanel, cases);
}

TEST_F(SiteSetup, GroupsAreSunkenFramesBelowTheirControls) {
    struct Frame {
        const char* Name;
        QRect Geometry;
    };
    const Frame frames[] = {
        {"Bevel3", {0, 32, 313, 73}},    {"Bevel1", {336, 32, 321, 73}},
        {"Bevel2", {0, 128, 313, 73}},   {"Bevel4", {0, 224, 313, 73}},
        {"Bevel5", {336, 224, 313, 73}},
    };
    // Qt keeps child widgets in stacking order in this list, so a lower index means further down.
    const QObjectList stack = form->Panel1->children(); // bottom first
    for (const Frame& frame : frames) {
        const auto* bevel = form->Panel1->findChild<QFrame*>(frame.Name);
        ASSERT_NE(bevel, nullptr) << frame.Name;
        EXPECT_EQ(bevel->geometry(), frame.Geometry) << frame.Name;
        EXPECT_EQ(bevel->frameShadow(), QFrame::Sunken) << frame.Name;
        // Each frame is compared with every control on the panel, whether or not they overlap. A
        // frame stacked above a button would cover it and take its clicks.
        for (QObject* child : stack) {
            auto* control = qobject_cast<QWidget*>(child);
            // Skips children that are not widgets, and the other frames, whose order among
            // themselves does not matter.
            if (control == nullptr || control->objectName().startsWith("Bevel"))
                continue;
            EXPECT_LT(stack.indexOf(bevel), stack.indexOf(control))
                << frame.Name << " over " << control->objectName().toStdString();
        }
    }
}

TEST_F(SiteSetup, EverythingVisibleShowsWithinThePanel) {
    ExpectVisibleControlsWithinPanel(*form);
}

TEST_F(SiteSetup, HiddenButtonsAreOutOfSightAndTakeNoInputBeforeStart) {
    ActivateWindow();
    ExpectHiddenPowerDownButtonsInert(*form);
}

TEST_F(SiteSetup, HiddenButtonsAreReachedWithTabAndSendFromTheKeyboard) {
    Start();
    // Keyboard focus needs an active window; without this, Tab and the key presses would not reach
    // the buttons.
    ActivateWindow();
    ExpectHiddenPowerDownButtonsSend(*form);
}

TEST_F(SiteSetup, CommandsReachTheLine) {
    Start();
    // Button2 sends the line in Edit1, which starts as "#:*V#", hence the five characters awaited.
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(line.Receive(5, 2s), "#:*V#");
    PressAt(*form, At(kLongitudeSet));
    ReleaseAt(*form, At(kLongitudeSet));
    // The set button only queues its command and Timer2 sends it later. qWaitFor keeps the event
    // loop running so that the timer can fire, and fails the test if it is still enabled after two
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Timer2->Enabled(); }, 2000));
    // Eleven is the full length of ":&Sg135*00#", the prefix and the box's initial text.
    EXPECT_EQ(line.Receive(11, 2s), ":&Sg135*00#");
    EXPECT_TRUE(reports.empty());
}

// What the user reads must show whole: no caption wider than the inside of its button.
TEST_F(SiteSetup, EveryCaptionFitsItsButton) {
    ExpectCaptionsFitTheirButtons(*form);
}

TEST(SiteSetupLanguage, CaptionsFitInEveryLanguageAndJapaneseStaysAsWritten) {
    ExpectCaptionsTranslated([] { return std::make_unique<TForm1>(); });
}
