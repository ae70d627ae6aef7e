// The mount console's window, offscreen, with a pseudo-terminal as its line. Every button is
// clicked where the design places it, so a wrong place and a wrong command both show.
#include "Unit1.h"
#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "testkit/PtyPair.h"
#include "testkit/ToolChecks.h"
#include "testkit/WindowFixture.h"
#include "testkit/WindowInput.h"

#include <QTest>

#include <gtest/gtest.h>
#include <map>

using namespace std::chrono_literals;

namespace {

// Corner of Panel1 in the window. The tables below give places inside the panel, while clicks and
// childAt() take window coordinates, so each place has to be shifted by this before use.
// WindowAsDesigned checks the same 24, 112 on the real panel, so the two must change together.
const QPoint kPanel{24, 112};

// Left and Top count from the panel's corner, not the window's. Command is the whole text a click
// queues, with the leading "#" that the caption leaves out: the button showing ":Me#" queues
// "#:Me#".
struct Place {
    int Left, Top, Width, Height;
    const char* Command;
};

// From the design's tables: the part of each button that shows, in the panel. 17-high buttons
// stand on rows 16 apart, so the next row covers their last pixel row.
constexpr int R = 16; // visible height of a 49 x 17 or 65 x 17 button
// Rows may not be reordered freely: TwoButtonsWithinOneSendPeriodSendOnlyTheLater takes entries 0
// and 4 by index. "#:/NEW#" has its full height of 25 because the next button in its column starts
// 32 lower and covers none of it.
const Place kButtons[] = {
    {8, 24, 49, R, "#:Me#"},        {8, 40, 49, R, "#:Mw#"},        {8, 56, 49, R, "#:Mn#"},
    {8, 72, 49, R, "#:Ms#"},        {72, 24, 49, R, "#:Qe#"},       {72, 40, 49, R, "#:Qw#"},
    {72, 56, 49, R, "#:Qn#"},       {72, 72, 49, R, "#:Qs#"},       {72, 96, 49, R, "#:Q#"},
    {136, 24, 49, R, "#:GR#"},      {136, 40, 49, R, "#:GD#"},      {136, 80, 49, R, "#:GVP#"},
    {136, 96, 49, R, "#:GVN#"},     {8, 136, 49, R, "#:RS#"},       {8, 152, 49, R, "#:RM#"},
    {8, 168, 49, R, "#:RC#"},       {8, 184, 49, R, "#:RG#"},       {8, 224, 49, R, "#:FF#"},
    {8, 240, 49, R, "#:FS#"},       {8, 256, 49, R, "#:F+#"},       {8, 272, 49, R, "#:F-#"},
    {8, 288, 49, R, "#:FQ#"},       {8, 328, 49, R, "#:*R#"},       {8, 344, 49, R, "#:*D#"},
    {8, 360, 49, R, "#:*I#"},       {8, 384, 49, R, "#:*G#"},       {8, 408, 49, R, "#:*V#"},
    {72, 328, 49, R, "#:*X#"},      {72, 344, 49, R, "#:*Y#"},      {72, 384, 49, R, "#:*S#"},
    {136, 328, 49, R, "#:*A#"},     {136, 344, 49, R, "#:*Q#"},     {256, 24, 49, R, "#:/SB0#"},
    {256, 40, 49, R, "#:/SB1#"},    {256, 56, 49, R, "#:/SB#"},     {256, 88, 49, R, "#:/IR1#"},
    {256, 104, 49, R, "#:/IR0#"},   {256, 120, 49, R, "#:/IR#"},    {256, 152, 49, R, "#:/ID1#"},
    {256, 168, 49, R, "#:/ID0#"},   {256, 184, 49, R, "#:/ID#"},    {256, 216, 49, R, "#:/PD1#"},
    {256, 232, 49, R, "#:/PD0#"},   {256, 248, 49, R, "#:/PD#"},    {256, 280, 49, R, "#:/SS0#"},
    {256, 296, 49, R, "#:/SS1#"},   {256, 312, 49, R, "#:/SS2#"},   {256, 328, 49, R, "#:/SS#"},
    {256, 360, 49, R, "#:/KY0#"},   {256, 376, 49, R, "#:/KY1#"},   {256, 392, 49, R, "#:/KY#"},
    {464, 24, 65, R, "#:/TM00C8#"}, {464, 40, 65, R, "#:/TM01F4#"}, {464, 56, 65, R, "#:/TM#"},
    {464, 88, 65, R, "#:/XR#"},     {464, 112, 65, R, "#:/XD#"},    {464, 360, 65, 25, "#:/NEW#"},
    {464, 392, 65, R, "#:/RESET#"},
};

// Moves a panel place into window coordinates. The first entry, 8, 24 with 49 x 16, becomes 32,
// 136 with the same size, and its center() is 56, 143.
QRect Visible(const Place& p) {
    return QRect(p.Left, p.Top, p.Width, p.Height).translated(kPanel);
}

// An empty result means that the click queued nothing, which is what the sweep before START
// expects.
std::string Clicked(TShellForm& form, QPoint windowPoint) {
    return ClickAndTakeQueued(form, windowPoint).toStdString();
}

using MountConsole = ToolWindowTest<TForm1>;

} // namespace

TEST_F(MountConsole, WindowAsDesigned) {
    EXPECT_EQ(form->windowTitle(), "QIRA MV-30 Navigator V1.1  / KESTON WORKS");
    EXPECT_EQ(form->size(), QSize(750, 554));
    EXPECT_EQ(form->Edit1->text(), "#:*G#");
    EXPECT_EQ(form->Panel1->geometry(), QRect(24, 112, 705, 433));
    EXPECT_EQ(form->Button3->geometry(), QRect(632, 56, 41, 25));
    EXPECT_FALSE(form->Button3->isVisible());
    EXPECT_EQ(form->GroupBox2->geometry(), QRect(120, 16, 81, 89));
}

TEST_F(MountConsole, EveryButtonQueuesItsCommandOnlyAfterStart) {
    // Guards the table itself: a row lost from it would otherwise only shorten the loops below,
    // and its button would go untested without a failure.
    ASSERT_EQ(std::size(kButtons), 58u);
    for (const Place& p : kButtons)
        for (QPoint at : ClickPoints(Visible(p)))
            EXPECT_EQ(Clicked(*form, at), "") << p.Command << " before START";
    // The first sweep has to come before this call, since it proves that the same points stay
    // silent until the line is started. The second sweep then shows that they do respond.
    Start();
    for (const Place& p : kButtons)
        for (QPoint at : ClickPoints(Visible(p)))
            EXPECT_EQ(Clicked(*form, at), p.Command) << "at " << at.x() << "," << at.y();
}

// Headings and meaning labels, each where the design puts it in the panel.
TEST_F(MountConsole, LabelsAsDesigned) {
    const struct {
        QPoint At;
        const char* Caption;
    } labels[] = {
        {{16, 8}, "LX200コマンド"},
        {{16, 120}, "Slew Rate Commands"},
        {{16, 208}, "Focuser Control Command"},
        {{16, 312}, "PXR 4.1 コマンド"},
        {{256, 8}, "MV-30 コマンド"},
        {{64, 136}, "Slew 最高速"},
        {{64, 152}, "Find 高速 約30倍速"},
        {{64, 168}, "Cntr 低速 8倍速"},
        {{64, 184}, "Guide ガイド 0.5倍速"},
        {{64, 224}, "Set Focus speed to fastest setting"},
        {{64, 240}, "Set Focus speed to slowest setting"},
        {{64, 256}, "Start Focuser moving inward"},
        {{64, 272}, "Start Focuser moving outward"},
        {{64, 288}, "Halt Focuser Motion"},
        {{64, 408}, "バージョンコマンド"},
        {{312, 24}, "4800bps RS-233C通信速度"},
        {{312, 40}, "9600bps"},
        {{312, 56}, "確認"},
        {{312, 88}, "有効　赤経モータ反転"},
        {{312, 104}, "無効"},
        {{312, 120}, "確認"},
        {{312, 152}, "有効　赤緯モータ反転"},
        {{312, 168}, "無効"},
        {{312, 184}, "確認"},
        {{312, 216}, "有効　赤緯自動パワーダウン"},
        {{312, 232}, "無効"},
        {{312, 248}, "確認"},
        {{312, 280}, "赤経　恒星時駆動を停止する"},
        {{312, 296}, "北半球"},
        {{312, 312}, "南半球"},
        {{312, 328}, "確認"},
        {{312, 360}, "ノーマルキー"},
        {{312, 376}, "オルタネートキー"},
        {{312, 392}, "確認"},
        {{536, 24}, "２秒　コントロール継続時間　"},
        {{536, 40}, "５秒"},
        {{536, 56}, "確認"},
        {{536, 88}, "赤経モータパルス数"},
        {{536, 112}, "赤緯モータパルス数"},
        {{536, 368}, "現在のシステム状態を保存する"},
        {{536, 392}, "標準設定の状態に戻す"},
    };
    // Keyed by position, so a label is found by where it stands. Two labels at one place would
    // share an entry and make the count below come out short.
    std::map<std::pair<int, int>, std::string> shown;
    for (QLabel* label : form->Panel1->findChildren<QLabel*>())
        shown[{label->x(), label->y()}] = label->text().toStdString();
    // Must run before the loop: shown[...] there adds an empty entry for each place that has no
    // label, which would change the size.
    EXPECT_EQ(shown.size(), std::size(labels)); // nothing more on the panel
    for (const auto& l : labels) {
        // A missing label reads as an empty caption here, so the comparison fails and prints the
        // place instead of stopping the test.
        const std::string& caption = shown[{l.At.x(), l.At.y()}];
        EXPECT_EQ(caption, l.Caption) << l.At.x() << "," << l.At.y();
    }
}

TEST_F(MountConsole, CaptionsCarryTheirBlanksTheCommandsDoNot) {
    // Read by what shows at the place, not by name.
    const struct {
        // In the panel, as in kButtons. The first three captions end in a blank, while kButtons
        // expects the commands at the same places without one, such as "#:/IR1#" at 256, 88.
        QPoint At;
        const char* Caption;
    } cases[] = {
        {{256, 88}, ":/IR1# "}, {{256, 104}, ":/IR0# "},  {{256, 120}, ":/IR# "},
        {{8, 24}, ":Me#"},      {{464, 24}, ":/TM00C8#"},
    };
    for (const auto& c : cases) {
        // The 4, 4 steps off the button's corner to a point inside it: 256, 88 is probed at 284,
        // 204 in the window. The cast gives null when something other than a push button lies on
        // top there, and the assertion below stops before it is used.
        auto* button = qobject_cast<QPushButton*>(form->childAt(kPanel + c.At + QPoint(4, 4)));
        ASSERT_NE(button, nullptr) << c.Caption;
        EXPECT_EQ(button->text().toStdString(), c.Caption);
    }
}

TEST_F(MountConsole, SendButtonAfterStartSendsTheInitialCommandLine) {
    Start();
    // Already in window coordinates, so kPanel is not added: the button stands above the panel,
    // whose top is at 112. The second number of each sum moves from the corner into the button.
    const QPoint sendButton(560 + 44, 24 + 12);
    PressAt(*form, sendButton);
    ReleaseAt(*form, sendButton);
    // Compares everything received, so an extra command on the line fails the test as surely as a
    // missing one.
    EXPECT_EQ(line.ReceiveAll(200ms), "#:*G#");
}

TEST_F(MountConsole, TwoButtonsWithinOneSendPeriodSendOnlyTheLater) {
    Start();
    const QPoint me = Visible(kButtons[0]).center(); // ":Me#"
    const QPoint qe = Visible(kButtons[4]).center(); // ":Qe#"
    // Pressed and released directly, not through Clicked(), which would take the first command out
    // of the queue before the second could replace it.
    PressAt(*form, me);
    ReleaseAt(*form, me);
    PressAt(*form, qe);
    ReleaseAt(*form, qe);
    // The send period must still be running here. Had it ended between the clicks, the first
    // command could have gone out by itself and the check below would no longer test the
    // replacement.
    ASSERT_TRUE(form->Timer2->Enabled());
    // Calling the handler avoids waiting for the clock.
    form->Button2Click(); // what Timer2 does when it fires
    EXPECT_EQ(line.ReceiveAll(200ms), "#:Qe#");
}

// What the user reads must show whole: no caption wider than the inside of its button.
TEST_F(MountConsole, EveryCaptionFitsItsButton) {
    ExpectCaptionsFitTheirButtons(*form);
}

// Hands over a way to make the form instead of a finished one, so the check decides when a window
// is built. That is why this test does without the fixture.
TEST(MountConsoleLanguage, CaptionsFitInEveryLanguageAndJapaneseStaysAsWritten) {
    ExpectCaptionsTranslated([] { return std::make_unique<TForm1>(); });
}
