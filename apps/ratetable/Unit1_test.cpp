// The rate table's window, offscreen, with a pseudo-terminal as its line. Every button is clicked
// where the design places it, so a wrong place and a wrong command both show.
#include "Unit1.h"
#include "testkit/PtyPair.h"
#include "testkit/ToolChecks.h"
#include "testkit/WindowFixture.h"
#include "testkit/WindowInput.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QPoint kPanel{16, 128};

// What shows of a button, in window coordinates, and what a click there queues.
struct Target {
    QRect Visible;
    std::string Command;
};

QRect InPanel(int left, int top, int width, int height) {
    return QRect(left, top, width, height).translated(kPanel);
}

// The fixed buttons, from the design's table.
std::vector<Target> FixedButtons() {
    return {
        {InPanel(8, 24, 49, 17), "#:RS#"},      {InPanel(8, 48, 49, 17), "#:RM#"},
        {InPanel(8, 72, 49, 17), "#:RC#"},      {InPanel(8, 96, 49, 17), "#:RG#"},
        {InPanel(8, 312, 49, 17), "#:*V#"},     {InPanel(488, 248, 65, 25), "#:&HSR#"},
        {InPanel(568, 248, 65, 25), "#:&HSD#"}, {InPanel(488, 320, 65, 25), "#:/NEW#"},
    };
}

// The grid from its rule: number n in block (n-1)/20 at x 200, 328, 456; the k-th row of a block at
// y = 16k, or 16k + 8 from the eleventh on; RA at x + 16, DEC at x + 56, 25 x 17. Each button's
// last pixel row lies under the row below, so 16 rows of it show. DEC 38 is 25 high and what
// shows of it is the same upper part; its lower part belongs to DEC 39.
std::vector<Target> GridButtons() {
    std::vector<Target> targets;
    for (int n = 1; n <= 50; ++n) {
        const int x = 200 + 128 * ((n - 1) / 20);
        const int k = (n - 1) % 20 + 1;
        const int y = k <= 10 ? 16 * k : 16 * k + 8;
        char ra[16], dec[16];
        std::snprintf(ra, sizeof ra, "#:&HSR%02d#", n);
        std::snprintf(dec, sizeof dec, "#:&HSD%02d#", n);
        targets.push_back({InPanel(x + 16, y, 25, 16), ra});
        targets.push_back({InPanel(x + 56, y, 25, 16), dec});
    }
    // DEC 38 (x 384, y 296, 25 high) below the 16 rows that show: DEC 39 at y 312 covers it.
    targets.push_back({InPanel(384, 312, 25, 9), "#:&HSD39#"});
    return targets;
}

// The jog pad's buttons, 49 x 33. A click is a press and a release: the stop wins.
std::vector<Target> JogPad() {
    return {
        {InPanel(64, 152, 49, 33), "#:Qn#"},  // DU
        {InPanel(64, 232, 49, 33), "#:Qs#"},  // DD
        {InPanel(8, 192, 49, 33), "#:Qe#"},   // RL
        {InPanel(120, 192, 49, 33), "#:Qw#"}, // RR
    };
}

std::string Clicked(TShellForm& form, QPoint windowPoint) {
    return ClickAndTakeQueued(form, windowPoint).toStdString();
}

using RateTable = ToolWindowTest<TForm1>;

} // namespace

TEST_F(RateTable, WindowAsDesigned) {
    EXPECT_EQ(form->windowTitle(), "QIRA MV-70 HIGH SPEED V1.0  / KESTON WORKS");
    EXPECT_EQ(form->size(), QSize(729, 492));
    EXPECT_EQ(form->Edit1->text(), "#:*V#");
    EXPECT_EQ(form->Panel1->geometry(), QRect(16, 128, 681, 369));
    EXPECT_EQ(form->GroupBox2->geometry(), QRect(112, 16, 73, 89));
    // The two captions above the panel stand on the window, so they show before START too.
    EXPECT_EQ(form->Label6->parentWidget(), form.get());
    EXPECT_EQ(form->Label6->pos(), QPoint(224, 104));
    EXPECT_EQ(form->Label6->text(), "MV-70 スピードテーブル");
    EXPECT_EQ(form->Label70->parentWidget(), form.get());
    EXPECT_EQ(form->Label70->pos(), QPoint(368, 104));
    EXPECT_EQ(form->Label70->text(), "番号は10進数です");
}

TEST_F(RateTable, EveryButtonQueuesItsCommandOnlyAfterStart) {
    std::vector<Target> targets = FixedButtons();
    const std::vector<Target> grid = GridButtons();
    targets.insert(targets.end(), grid.begin(), grid.end());
    const std::vector<Target> jogPad = JogPad();
    targets.insert(targets.end(), jogPad.begin(), jogPad.end());

    for (const Target& t : targets)
        for (QPoint at : ClickPoints(t.Visible))
            EXPECT_EQ(Clicked(*form, at), "") << t.Command << " before START";
    Start();
    for (const Target& t : targets)
        for (QPoint at : ClickPoints(t.Visible))
            EXPECT_EQ(Clicked(*form, at), t.Command) << "at " << at.x() << "," << at.y();
}

TEST_F(RateTable, NumberLabelsStandOnTheirRows) {
    const struct {
        int Number;
        QPoint At; // in the panel
    } cases[] = {{1, {200, 16}},  {10, {200, 160}}, {11, {200, 184}}, {20, {200, 328}},
                 {21, {328, 16}}, {38, {328, 296}}, {41, {456, 16}},  {50, {456, 160}}};
    for (const auto& c : cases) {
        const std::string name = "Label" + std::to_string(6 + c.Number);
        auto* label = form->Panel1->findChild<QLabel*>(QString::fromStdString(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->pos(), c.At) << name;
        EXPECT_EQ(label->text(), QString::number(c.Number)) << name;
    }
}

TEST_F(RateTable, SendButtonAfterStartSendsTheInitialCommandLine) {
    Start();
    const QPoint sendButton(432 + 44, 32 + 12);
    PressAt(*form, sendButton);
    ReleaseAt(*form, sendButton);
    EXPECT_EQ(line.ReceiveAll(200ms), "#:*V#");
}

// What the user reads must show whole: no caption wider than the inside of its button.
TEST_F(RateTable, EveryCaptionFitsItsButton) {
    ExpectCaptionsFitTheirButtons(*form);
}

TEST(RateTableLanguage, CaptionsFitInEveryLanguageAndJapaneseStaysAsWritten) {
    ExpectCaptionsTranslated([] { return std::make_unique<TForm1>(); });
}
