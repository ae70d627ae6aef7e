/*
 * Builds the backlash window from constant tables of positions, captions and commands, then wires
 * the controls whose behaviour depends on the chosen amount. Moving a scroll bar rewrites its
 * decimal and hexadecimal labels, and the set button beside it later reads the hexadecimal label
 * back into the command it queues, so the labels are the link between bar and command. The two
 * axes use the same helpers but keep separate bars, labels and buttons.
 */
#include "Unit1.h"

#include "platform/ui/Fonts.h"
#include "termlib/shell/CommandRows.h"
#include "termlib/shell/JogPad.h"
#include "termlib/shell/SharedCommands.h"
#include "termlib/shell/SlewRateGroup.h"

#include <QFontMetrics>

namespace {

const TShellLayout kLayout = {
    .Caption = "QIRA MV-30　BACKLASH V1.0  / KESTON WORKS",
    .Position = {4, 3},
    .ClientSize = {587, 448},
    .Label1 = {200, 16},
    .Edit1 = {200, 32, 225, 20},
    .Edit1Text = "#:*G#",
    .Button2 = {432, 32},
    .Label2 = {200, 56},
    .Edit2 = {200, 72, 225, 20},
    .Panel1 = {16, 120, 553, 313},
    .GroupBox2 = {112, 16, 73, 89},
};

// Only buttons with a fixed command belong here. Button4 and Button6 are made in the constructor
// because their command includes the amount at the time of the click.
const TCommandButtonRow kButtons[] = {
    {"Button8", ":/KY0#", {8, 128, 49, 17}, shared::kKeyNormal},
    {"Button9", ":/KY1#", {8, 144, 49, 17}, shared::kKeyAlternate},
    {"Button59", ":*V#", {8, 288, 49, 17}, shared::kVersion},
    {"Button5", QT_TRANSLATE_NOOP("qira", "確認"), {464, 72, 49, 25}, "#:/BR#"},
    {"Button7", QT_TRANSLATE_NOOP("qira", "確認"), {464, 176, 49, 25}, "#:/BD#"},
    {"Button58", ":/NEW#", {248, 280, 65, 25}, shared::kSave},
};

const TLabelRow kLabels[] = {
    {"Label6",
     QT_TRANSLATE_NOOP("qira", "QIRA MV-30 バックラッシュ補正機能   フルステップ・パルス"),
     {192, 0}},
    {"Label15", shared::kKeyNormalLabel, {64, 128}},
    {"Label14", shared::kKeyAlternateLabel, {64, 144}},
    {"Label62", shared::kVersionLabel, {64, 288}},
    {"Label7", QT_TRANSLATE_NOOP("qira", "赤経バックラッシュ補正量"), {200, 48}},
    {"Label8", QT_TRANSLATE_NOOP("qira", "赤緯バックラッシュ補正量"), {200, 152}},
    {"Label61", shared::kSaveLabel, {320, 280}},
    {"Label11", QT_TRANSLATE_NOOP("qira", "バックラッシュ設定後に実行してください。"), {320, 296}},
};

// Tab goes down the left column, then through each axis's row.
const char* const kTabOrder[] = {
    "Button54", "Button55", "Button56",   "Button57", "Button8",  "Button9",
    "BitBtn1",  "BitBtn3",  "BitBtn4",    "BitBtn2",  "Button59", "ScrollBar1",
    "Button4",  "Button5",  "ScrollBar2", "Button6",  "Button7",  "Button58",
};

// Both bars share this range and starting position. The top, 300, is 12C in hexadecimal, so each
// amount in range fits the four digits of the command.
constexpr int kLeast = 0;
constexpr int kMost = 300;
constexpr int kAtStart = 40;

// The amount as the set command carries it: four upper-case hexadecimal digits.
QString HexDigits(int value) {
    // Padding fills up to four digits but does not cut longer text: 40 gives "28", then "0028";
    // 300 gives "12c", then "12C", then "012C".
    return QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

TScrollBar* MakeAmountBar(QWidget* parent, const char* name, QPoint position) {
    return new TScrollBar(parent, name, Qt::Horizontal, QRect(position, QSize(129, 33)), kLeast,
                          kMost, kAtStart);
}

// The amount in large digits. The design leaves room for three digits half an em wide between
// the display and the set button; a stand-in font with wider digits is condensed to that width
// rather than run under the button.
TLabel* MakeDecimalDisplay(QWidget* parent, const char* name, QPoint position) {
    constexpr int kPixels = 32;
    auto* label = new TLabel(parent, name, QString::number(kAtStart), position);
    QFont font = UiFont(kPixels);
    const int digit = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    // Multiplying before dividing keeps the integer percentage from becoming zero. A digit 20
    // pixels wide gives 100 * 16 / 20 = 80 percent.
    if (digit > kPixels / 2)
        font.setStretch(100 * (kPixels / 2) / digit);
    label->setFont(font);
    // The label was made with another font, so its size is worked out again after the font is set.
    label->adjustSize();
    return label;
}

void ShowAmount(const TScrollBar* bar, TLabel* decimal, TLabel* hex) {
    decimal->SetCaption(QString::number(bar->value()));
    hex->SetCaption(HexDigits(bar->value()));
}

} // namespace

TForm1::TForm1() : TShellForm(kLayout) {
    MakeSlewRateGroup(*this, Panel1);
    MakeCommandButtons(*this, Panel1, kButtons);
    MakeJogPad(*this, Panel1,
               {.Up = {64, 176}, .Down = {64, 240}, .Left = {8, 208}, .Right = {120, 208}});

    ScrollBar1 = MakeAmountBar(Panel1, "ScrollBar1", {200, 64});
    Button4 = new TButton(Panel1, "Button4", QT_TRANSLATE_NOOP("qira", "設定"), {408, 72, 49, 25});
    ScrollBar2 = MakeAmountBar(Panel1, "ScrollBar2", {200, 168});
    Button6 = new TButton(Panel1, "Button6", QT_TRANSLATE_NOOP("qira", "設定"), {408, 176, 49, 25});

    MakeLabels(Panel1, kLabels);
    Label9 = MakeDecimalDisplay(Panel1, "Label9", {352, 64});
    // The change handlers are not attached yet, so the displays get their first text from
    // kAtStart, the same constant that positions the bars.
    Label12 = new TLabel(Panel1, "Label12", HexDigits(kAtStart), {360, 96});
    Label10 = MakeDecimalDisplay(Panel1, "Label10", {352, 168});
    Label13 = new TLabel(Panel1, "Label13", HexDigits(kAtStart), {360, 200});

    // The order is given by object name, so this comes after the buttons and bars have been made.
    SetTabOrder(Panel1, kTabOrder);

    // Attached after the labels exist, since the change handlers write to them through the member
    // pointers.
    ScrollBar1->OnChange = [this] { ScrollBar1Change(); };
    ScrollBar2->OnChange = [this] { ScrollBar2Change(); };
    Button4->OnClick = [this] { Button4Click(); };
    Button6->OnClick = [this] { Button6Click(); };
}

void TForm1::ScrollBar1Change() {
    ShowAmount(ScrollBar1, Label9, Label12);
}

void TForm1::ScrollBar2Change() {
    ShowAmount(ScrollBar2, Label10, Label13);
}

// The digits are taken from the display, so what is sent is what the user sees.
void TForm1::Button4Click() {
    // At 300 this queues "#:/BR012C#". The same letters without digits are Button5's command, so
    // the label must not be empty here.
    QueueCommand("#:/BR" + Label12->text() + "#");
}

void TForm1::Button6Click() {
    QueueCommand("#:/BD" + Label13->text() + "#");
}
