/*
 * Puts the window together from constant tables instead of hand-written handlers. The layout goes
 * to the TShellForm constructor, which provides Panel1; the label and button tables are then
 * turned into children of that panel. A button row carries its name, caption, rectangle and the
 * exact text a click queues, so a new command needs a row and no new method. Row order in the
 * button table decides which button wins where two overlap.
 */
#include "Unit1.h"

#include "termlib/shell/CommandRows.h"
#include "termlib/shell/SharedCommands.h"

namespace {

// These places count from the window's corner, while the label and button tables below count from
// Panel1's. With the panel at (24, 112), Button4 at (8, 24) in its table shows at (32, 136) in the
// window. Edit1Text is a complete command, because Button2 sends it as it stands if the user
// changes nothing.
const TShellLayout kLayout = {
    .Caption = "QIRA MV-30 Navigator V1.1  / KESTON WORKS",
    .Position = {7, 4},
    .ClientSize = {750, 554},
    .Label1 = {312, 8},
    .Edit1 = {304, 24, 241, 20},
    .Edit1Text = "#:*G#",
    .Button2 = {560, 24},
    .Label2 = {312, 48},
    .Edit2 = {304, 64, 241, 20},
    .Panel1 = {24, 112, 705, 433},
    .Button3 = {632, 56, 41, 25},
};

// Most panel buttons are 49 x 17, on rows 16 apart: each one's last pixel row lies under the
// button below it.
constexpr QRect Small(int left, int top) {
    // A button at left 8 ends at pixel 56, clear of the labels at 64. The buttons at left 72 do
    // cross that label column, so they stand only on rows without a label there.
    return {left, top, 49, 17};
}
constexpr QRect Wide(int top) {
    // Left is fixed at 464, so the last pixel column is 528 and the labels at 536 stay clear.
    // Button51 spells out its rectangle because it is 25 high: it covers rows 360 to 384 and ends
    // before Button52 at 392.
    return {464, top, 65, 17};
}

// In the order they are made: a later button lies on top of an earlier one.
const TCommandButtonRow kButtons[] = {
    // LX200 motion, position and product queries
    {"Button4", ":Me#", Small(8, 24), shared::kMoveEast},
    {"Button5", ":Mw#", Small(8, 40), shared::kMoveWest},
    {"Button6", ":Mn#", Small(8, 56), shared::kMoveNorth},
    {"Button7", ":Ms#", Small(8, 72), shared::kMoveSouth},
    {"Button11", ":Qe#", Small(72, 24), shared::kStopEast},
    {"Button12", ":Qw#", Small(72, 40), shared::kStopWest},
    {"Button13", ":Qn#", Small(72, 56), shared::kStopNorth},
    {"Button14", ":Qs#", Small(72, 72), shared::kStopSouth},
    {"Button8", ":Q#", Small(72, 96), "#:Q#"},
    {"Button9", ":GR#", Small(136, 24), "#:GR#"},
    {"Button10", ":GD#", Small(136, 40), "#:GD#"},
    {"Button25", ":GVP#", Small(136, 80), "#:GVP#"},
    {"Button26", ":GVN#", Small(136, 96), "#:GVN#"},
    // Slew rates
    {"Button53", ":RS#", Small(8, 136), shared::kSlewFastest},
    {"Button54", ":RM#", Small(8, 152), shared::kSlewFind},
    {"Button55", ":RC#", Small(8, 168), shared::kSlewCentre},
    {"Button56", ":RG#", Small(8, 184), shared::kSlewGuide},
    // Focuser
    {"Button58", ":FF#", Small(8, 224), "#:FF#"},
    {"Button59", ":FS#", Small(8, 240), "#:FS#"},
    {"Button60", ":F+#", Small(8, 256), "#:F+#"},
    {"Button61", ":F-#", Small(8, 272), "#:F-#"},
    {"Button62", ":FQ#", Small(8, 288), "#:FQ#"},
    // PXR 4.1
    {"Button18", ":*R#", Small(8, 328), "#:*R#"},
    {"Button19", ":*D#", Small(8, 344), "#:*D#"},
    {"Button20", ":*I#", Small(8, 360), "#:*I#"},
    {"Button24", ":*G#", Small(8, 384), "#:*G#"},
    {"Button23", ":*V#", Small(8, 408), shared::kVersion},
    {"Button21", ":*X#", Small(72, 328), "#:*X#"},
    {"Button22", ":*Y#", Small(72, 344), "#:*Y#"},
    {"Button15", ":*S#", Small(72, 384), "#:*S#"},
    {"Button16", ":*A#", Small(136, 328), "#:*A#"},
    {"Button17", ":*Q#", Small(136, 344), "#:*Q#"},
    // The controller's settings. The three reversal captions end in a blank; the commands don't.
    {"Button27", ":/SB0#", Small(256, 24), "#:/SB0#"},
    {"Button28", ":/SB1#", Small(256, 40), "#:/SB1#"},
    {"Button29", ":/SB#", Small(256, 56), "#:/SB#"},
    {"Button30", ":/IR1# ", Small(256, 88), "#:/IR1#"},
    {"Button31", ":/IR0# ", Small(256, 104), "#:/IR0#"},
    {"Button32", ":/IR# ", Small(256, 120), "#:/IR#"},
    {"Button33", ":/ID1#", Small(256, 152), "#:/ID1#"},
    {"Button34", ":/ID0#", Small(256, 168), "#:/ID0#"},
    {"Button35", ":/ID#", Small(256, 184), "#:/ID#"},
    {"Button36", ":/PD1#", Small(256, 216), shared::kPowerDownOn},
    {"Button37", ":/PD0#", Small(256, 232), shared::kPowerDownOff},
    {"Button38", ":/PD#", Small(256, 248), shared::kPowerDownQuery},
    {"Button39", ":/SS0#", Small(256, 280), "#:/SS0#"},
    {"Button40", ":/SS1#", Small(256, 296), "#:/SS1#"},
    {"Button41", ":/SS2#", Small(256, 312), "#:/SS2#"},
    {"Button42", ":/SS#", Small(256, 328), "#:/SS#"},
    {"Button43", ":/KY0#", Small(256, 360), shared::kKeyNormal},
    {"Button44", ":/KY1#", Small(256, 376), shared::kKeyAlternate},
    {"Button45", ":/KY#", Small(256, 392), "#:/KY#"},
    // Right column of the settings: duration ("00C8" is 2 s in hundredths), pulse counts, save
    // and reset.
    {"Button46", ":/TM00C8#", Wide(24), "#:/TM00C8#"},
    {"Button47", ":/TM01F4#", Wide(40), "#:/TM01F4#"},
    {"Button48", ":/TM#", Wide(56), "#:/TM#"},
    {"Button49", ":/XR#", Wide(88), "#:/XR#"},
    {"Button50", ":/XD#", Wide(112), "#:/XD#"},
    {"Button51", ":/NEW#", {464, 360, 65, 25}, shared::kSave},
    {"Button52", ":/RESET#", Wide(392), "#:/RESET#"},
};

// A label is tied to its button by position alone, so moving a button means moving its label here
// too. A label normally shares its button's top; Label44 stands 8 lower, at 368, to sit near the
// middle of the taller Button51. QT_TRANSLATE_NOOP only marks a text for the translation tools and
// leaves it unchanged, so the Japanese text itself is the key for a later lookup under "qira".
// Plain strings such as "9600bps" carry no such mark here.
const TLabelRow kLabels[] = {
    // Headings
    {"Label5", QT_TRANSLATE_NOOP("qira", "LX200コマンド"), {16, 8}},
    {"Label6", shared::kSlewRateHeading, {16, 120}},
    {"Label7", "Focuser Control Command", {16, 208}},
    {"Label8", QT_TRANSLATE_NOOP("qira", "PXR 4.1 コマンド"), {16, 312}},
    {"Label9", QT_TRANSLATE_NOOP("qira", "MV-30 コマンド"), {256, 8}},
    // Beside the slew-rate and focuser buttons
    {"Label10", shared::kSlewFastestLabel, {64, 136}},
    {"Label11", shared::kSlewFindLabel, {64, 152}},
    {"Label12", shared::kSlewCentreLabel, {64, 168}},
    {"Label13", shared::kSlewGuideLabel, {64, 184}},
    {"Label14", "Set Focus speed to fastest setting", {64, 224}},
    {"Label15", "Set Focus speed to slowest setting", {64, 240}},
    {"Label16", "Start Focuser moving inward", {64, 256}},
    {"Label17", "Start Focuser moving outward", {64, 272}},
    {"Label18", "Halt Focuser Motion", {64, 288}},
    {"Label19", shared::kVersionLabel, {64, 408}},
    // Beside the settings buttons
    {"Label20", QT_TRANSLATE_NOOP("qira", "4800bps RS-233C通信速度"), {312, 24}},
    {"Label21", "9600bps", {312, 40}},
    {"Label22", QT_TRANSLATE_NOOP("qira", "確認"), {312, 56}},
    {"Label23", QT_TRANSLATE_NOOP("qira", "有効　赤経モータ反転"), {312, 88}},
    {"Label24", QT_TRANSLATE_NOOP("qira", "無効"), {312, 104}},
    {"Label25", QT_TRANSLATE_NOOP("qira", "確認"), {312, 120}},
    {"Label26", QT_TRANSLATE_NOOP("qira", "有効　赤緯モータ反転"), {312, 152}},
    {"Label27", QT_TRANSLATE_NOOP("qira", "無効"), {312, 168}},
    {"Label28", QT_TRANSLATE_NOOP("qira", "確認"), {312, 184}},
    {"Label29", QT_TRANSLATE_NOOP("qira", "有効　赤緯自動パワーダウン"), {312, 216}},
    {"Label30", QT_TRANSLATE_NOOP("qira", "無効"), {312, 232}},
    {"Label31", QT_TRANSLATE_NOOP("qira", "確認"), {312, 248}},
    {"Label32", QT_TRANSLATE_NOOP("qira", "赤経　恒星時駆動を停止する"), {312, 280}},
    {"Label33", QT_TRANSLATE_NOOP("qira", "北半球"), {312, 296}},
    {"Label34", QT_TRANSLATE_NOOP("qira", "南半球"), {312, 312}},
    {"Label35", QT_TRANSLATE_NOOP("qira", "確認"), {312, 328}},
    {"Label36", shared::kKeyNormalLabel, {312, 360}},
    {"Label37", shared::kKeyAlternateLabel, {312, 376}},
    {"Label38", QT_TRANSLATE_NOOP("qira", "確認"), {312, 392}},
    {"Label39", QT_TRANSLATE_NOOP("qira", "２秒　コントロール継続時間　"), {536, 24}},
    {"Label40", QT_TRANSLATE_NOOP("qira", "５秒"), {536, 40}},
    {"Label41", QT_TRANSLATE_NOOP("qira", "確認"), {536, 56}},
    {"Label42", QT_TRANSLATE_NOOP("qira", "赤経モータパルス数"), {536, 88}},
    {"Label43", QT_TRANSLATE_NOOP("qira", "赤緯モータパルス数"), {536, 112}},
    {"Label44", shared::kSaveLabel, {536, 368}},
    {"Label45", QT_TRANSLATE_NOOP("qira", "標準設定の状態に戻す"), {536, 392}},
};

} // namespace

// The base constructor has to finish first: both calls in the body use the Panel1 it leaves behind
// as parent.
TForm1::TForm1() : TShellForm(kLayout) {
    // Labels need only the panel, since they queue nothing. The table is passed without a count,
    // so rows can be added or removed without changing this call.
    MakeLabels(Panel1, kLabels);
    // The form is passed as well as the panel because a click queues its command through the form.
    // Queuing is not sending: the text goes out when the send timer fires, and a second click
    // before that replaces the first.
    MakeCommandButtons(*this, Panel1, kButtons);
}
