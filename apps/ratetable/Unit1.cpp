#include "Unit1.h"

#include "termlib/shell/CommandRows.h"
#include "termlib/shell/JogPad.h"
#include "termlib/shell/SharedCommands.h"
#include "termlib/shell/SlewRateGroup.h"

namespace {

const TShellLayout kLayout = {
    .Caption = "QIRA MV-70 HIGH SPEED V1.0  / KESTON WORKS",
    .Position = {2, -1},
    .ClientSize = {729, 492},
    .Label1 = {200, 16},
    .Edit1 = {200, 32, 225, 20},
    .Edit1Text = "#:*V#",
    .Button2 = {432, 32},
    .Label2 = {200, 56},
    .Edit2 = {200, 72, 225, 20},
    .Panel1 = {16, 128, 681, 369},
    .GroupBox2 = {112, 16, 73, 89},
};

const TCommandButtonRow kButtons[] = {
    {"Button59", ":*V#", {8, 312, 49, 17}, shared::kVersion},
    // Which table number is in force, without digits.
    {"Button60", QT_TRANSLATE_NOOP("qira", "赤経"), {488, 248, 65, 25}, "#:&HSR#"},
    {"Button111", QT_TRANSLATE_NOOP("qira", "赤緯"), {568, 248, 65, 25}, "#:&HSD#"},
    {"Button58", ":/NEW#", {488, 320, 65, 25}, shared::kSave},
};

const TLabelRow kLabels[] = {
    {"Label62", shared::kVersionLabel, {64, 312}},
    {"Label63", QT_TRANSLATE_NOOP("qira", "最高速スピード番号を確認する"), {488, 232}},
    {"Label61", shared::kSaveLabel, {488, 304}},
    // Column headers of the three blocks of the grid
    {"Label64", "RA", {216, 0}},
    {"Label65", "DEC", {256, 0}},
    {"Label66", "RA", {344, 0}},
    {"Label67", "DEC", {384, 0}},
    {"Label69", "RA", {472, 0}},
    {"Label68", "DEC", {512, 0}},
};

const TJogPadPlace kJogPad = {
    .Up = {64, 152}, .Down = {64, 232}, .Left = {8, 192}, .Right = {120, 192}};

// The grid: numbers 1 to 50 in three blocks of up to twenty rows. The designer names do not follow
// the numbers; a button's command follows its row and column.
constexpr int kNumbers = 50;
constexpr int kBlockRows = 20;
constexpr int kBlockLeft[] = {200, 328, 456};

const char* const kRaNames[kNumbers] = {
    "Button4",  "Button5",  "Button6",  "Button7",  "Button11", "Button12", "Button14", "Button15",
    "Button18", "Button13", "Button9",  "Button10", "Button20", "Button24", "Button8",  "Button16",
    "Button17", "Button21", "Button22", "Button19", "Button23", "Button25", "Button26", "Button27",
    "Button28", "Button29", "Button30", "Button31", "Button32", "Button33", "Button34", "Button35",
    "Button36", "Button37", "Button38", "Button39", "Button40", "Button41", "Button42", "Button43",
    "Button44", "Button45", "Button46", "Button47", "Button48", "Button49", "Button50", "Button51",
    "Button52", "Button53",
};

const char* const kDecNames[kNumbers] = {
    "Button61",  "Button62",  "Button63",  "Button64",  "Button65",  "Button66",  "Button67",
    "Button68",  "Button69",  "Button70",  "Button71",  "Button72",  "Button73",  "Button74",
    "Button75",  "Button76",  "Button77",  "Button78",  "Button79",  "Button80",  "Button81",
    "Button82",  "Button83",  "Button84",  "Button85",  "Button86",  "Button87",  "Button88",
    "Button89",  "Button90",  "Button91",  "Button92",  "Button93",  "Button95",  "Button96",
    "Button97",  "Button98",  "Button99",  "Button100", "Button94",  "Button101", "Button102",
    "Button103", "Button104", "Button105", "Button106", "Button107", "Button108", "Button109",
    "Button110",
};

// The number's row: 16 pixels apart, with 8 more between the tenth and the eleventh of a block.
QPoint RowOrigin(int number) {
    const int block = (number - 1) / kBlockRows;
    const int k = (number - 1) % kBlockRows + 1;
    return {kBlockLeft[block], k <= 10 ? 16 * k : 16 * k + 8};
}

// "#:&HSR05#": the axis's code and the number as exactly two decimal digits.
QString SpeedTableCommand(const char* code, int number) {
    return QString::asprintf("#:%s%02d#", code, number);
}

} // namespace

TForm1::TForm1() : TShellForm(kLayout) {
    Label6 =
        new TLabel(this, "Label6", QT_TRANSLATE_NOOP("qira", "MV-70 スピードテーブル"), {224, 104});
    Label70 =
        new TLabel(this, "Label70", QT_TRANSLATE_NOOP("qira", "番号は10進数です"), {368, 104});
    MakeSlewRateGroup(*this, Panel1);
    MakeLabels(Panel1, kLabels);
    MakeCommandButtons(*this, Panel1, kButtons);
    MakeJogPad(*this, Panel1, kJogPad);
    MakeSpeedTableGrid();
}

// Made in number order, so each row lies on top of the one above: the tall DEC button of 38 goes
// under the DEC button of 39.
void TForm1::MakeSpeedTableGrid() {
    for (int number = 1; number <= kNumbers; ++number) {
        const QPoint row = RowOrigin(number);
        const std::string labelName = "Label" + std::to_string(6 + number);
        new TLabel(Panel1, labelName.c_str(), QString::number(number), row);

        auto* ra = new TButton(Panel1, kRaNames[number - 1], QString(),
                               QRect(row + QPoint(16, 0), QSize(25, 17)));
        const int decHeight = number == 38 ? 25 : 17;
        auto* dec = new TButton(Panel1, kDecNames[number - 1], QString(),
                                QRect(row + QPoint(56, 0), QSize(25, decHeight)));
        const QString raCommand = SpeedTableCommand("&HSR", number);
        const QString decCommand = SpeedTableCommand("&HSD", number);
        ra->OnClick = [this, raCommand] { QueueCommand(raCommand); };
        dec->OnClick = [this, decCommand] { QueueCommand(decCommand); };
    }
}
