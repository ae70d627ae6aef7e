/*
 * Builds a panel of five groups, each with a query button, an edit box and a set button. The
 * queries are fixed texts, so they come from a table; a set command depends on its box, so those
 * boxes and buttons are members with a handler each. A set click joins a prefix to the box's text
 * as it stands at that moment and passes the result to QueueCommand. Frames and tab order come
 * after the widgets they refer to.
 */
#include "Unit1.h"

#include "termlib/shell/CommandRows.h"
#include "termlib/shell/HiddenPowerDown.h"
#include "termlib/shell/SharedCommands.h"

namespace {

// Edit2's height of 27 goes with the larger bold font set at the end of this layout, so change
// them together. The box ends at 99, above the panel's top at 112.
const TShellLayout kLayout = {
    .Caption = "QIRA MV-70 観測地情報 V2.00  / KESTON WORKS",
    .Position = {3, 3},
    .ClientSize = {749, 526},
    .Label1 = {264, 8},
    .Edit1 = {264, 24, 209, 20},
    .Edit1Text = "#:*V#",
    .Button2 = {496, 24},
    .Label2 = {264, 56},
    .Edit2 = {264, 72, 417, 27},
    .Panel1 = {24, 112, 705, 393},
    .Edit2FontSize = 19,
    .Edit2Bold = true,
};

// The queries, the sidereal time, save and version.
const TCommandButtonRow kButtons[] = {
    {"Button28", QT_TRANSLATE_NOOP("qira", "確認"), {16, 64, 65, 25}, "#:Gg#"},
    {"Button32", QT_TRANSLATE_NOOP("qira", "確認"), {352, 64, 65, 25}, "#:Gt#"},
    {"Button34", QT_TRANSLATE_NOOP("qira", "確認"), {16, 160, 65, 25}, "#:GG#"},
    {"Button5", QT_TRANSLATE_NOOP("qira", "確認"), {16, 256, 65, 25}, "#:GC#"},
    {"Button40", QT_TRANSLATE_NOOP("qira", "確認"), {352, 256, 65, 25}, "#:GL#"},
    {"Button4", ":GS#", {16, 336, 65, 17}, "#:GS#"},
    {"Button51", ":/NEW#", {352, 360, 65, 25}, shared::kSave},
    {"Button23", ":*V#", {16, 368, 65, 17}, shared::kVersion},
};

// Places count from Panel1's corner, and nothing but position links a label to its group, so a
// group that moves needs its labels, frame and buttons moved together.
const TLabelRow kLabels[] = {
    {"Label18", QT_TRANSLATE_NOOP("qira", "数字の部分を修正して入力してください"), {24, 8}},
    {"Label9", QT_TRANSLATE_NOOP("qira", "観測地　経度"), {16, 40}},
    {"Label10", QT_TRANSLATE_NOOP("qira", "経度を入力してください"), {112, 48}},
    {"Label24", QT_TRANSLATE_NOOP("qira", "東経　または　360-西経"), {112, 88}},
    {"Label11", QT_TRANSLATE_NOOP("qira", "観測地　緯度"), {352, 40}},
    {"Label12", QT_TRANSLATE_NOOP("qira", "緯度を入力してください"), {440, 48}},
    {"Label13", QT_TRANSLATE_NOOP("qira", "世界時との時差"), {8, 136}},
    {"Label14", QT_TRANSLATE_NOOP("qira", "時差を入力してください"), {112, 144}},
    {"Label39", QT_TRANSLATE_NOOP("qira", "カレンダ"), {16, 232}},
    {"Label38", QT_TRANSLATE_NOOP("qira", "月/日/年を入力してください"), {112, 240}},
    {"Label40", QT_TRANSLATE_NOOP("qira", "時刻"), {352, 232}},
    {"Label17", QT_TRANSLATE_NOOP("qira", "時：分：秒を入力してください"), {440, 240}},
    {"Label8",
     QT_TRANSLATE_NOOP("qira",
                       "カレンダ　時刻は　星図ソフトCartes du Ciel　から簡単に設定できます"),
     {8, 304}},
    {"Label21",
     QT_TRANSLATE_NOOP("qira", "経度　緯度　時差　を変更したら実行してください　"),
     {352, 328}},
    {"Label6", QT_TRANSLATE_NOOP("qira", "地方恒星時　確認"), {88, 336}},
    {"Label5", QT_TRANSLATE_NOOP("qira", "カレンダ　時刻　は保存されません"), {352, 344}},
    {"Label33", shared::kSaveLabel, {432, 368}},
    {"Label7", shared::kVersionLabel, {88, 368}},
};

// A frame is only drawn around its group and does not hold it: the widgets are children of Panel1
// too. Bevel3 spans x 0 to 312 and y 32 to 104, which takes in Button28, Edit3 and Button27.
struct BevelRow {
    const char* Name;
    QRect Geometry;
};

// The sunken frames around the five groups.
const BevelRow kBevels[] = {
    {"Bevel3", {0, 32, 313, 73}},  {"Bevel1", {336, 32, 321, 73}},  {"Bevel2", {0, 128, 313, 73}},
    {"Bevel4", {0, 224, 313, 73}}, {"Bevel5", {336, 224, 313, 73}},
};

// Tab goes group by group, query, box, set; then the lower buttons, the hidden ones last.
const char* const kTabOrder[] = {
    "Button28", "Edit3",    "Button27", "Button32", "Edit4",    "Button31", "Button34",
    "Edit5",    "Button35", "Button5",  "Edit6",    "Button6",  "Button40", "Edit7",
    "Button42", "Button4",  "Button23", "Button51", "Button36", "Button37", "Button38",
};

// A box at left 112 ends at pixel 240, just short of its set button at 248; a wider box would run
// into it.
TEdit* MakeBox(QWidget* parent, const char* name, const char* text, QPoint position) {
    return new TEdit(parent, name, QString::fromUtf8(text), QRect(position, QSize(129, 20)));
}

TButton* MakeSetButton(QWidget* parent, const char* name, QPoint position) {
    // The caption is the same for each set button, so the object name is what tells them apart,
    // for the tab order among others.
    return new TButton(parent, name, QT_TRANSLATE_NOOP("qira", "設定"),
                       QRect(position, QSize(49, 17)));
}

} // namespace

TForm1::TForm1() : TShellForm(kLayout) {
    // The starting texts show the form each command expects, closing "#" included, so the user
    // only has to change the digits.
    Edit3 = MakeBox(Panel1, "Edit3", "135*00#", {112, 64});
    Button27 = MakeSetButton(Panel1, "Button27", {248, 64});
    Edit4 = MakeBox(Panel1, "Edit4", "+35*00#", {440, 64});
    Button31 = MakeSetButton(Panel1, "Button31", {576, 64});
    Edit5 = MakeBox(Panel1, "Edit5", "+09.0#", {112, 160});
    Button35 = MakeSetButton(Panel1, "Button35", {248, 160});
    Edit6 = MakeBox(Panel1, "Edit6", "04/27/08#", {112, 256});
    Button6 = MakeSetButton(Panel1, "Button6", {248, 256});
    Edit7 = MakeBox(Panel1, "Edit7", "12:00:00#", {440, 256});
    Button42 = MakeSetButton(Panel1, "Button42", {576, 256});

    MakeCommandButtons(*this, Panel1, kButtons);
    MakeLabels(Panel1, kLabels);
    // Has to come before SetTabOrder, whose list ends with the hidden buttons.
    MakeHiddenPowerDownButtons(*this, Panel1);
    // Made last, so the frames lie below everything in them.
    for (const BevelRow& row : kBevels)
        new TBevel(Panel1, row.Name, row.Geometry);

    // The list refers to widgets by object name, so each one must already exist in Panel1, and a
    // renamed widget must be renamed in kTabOrder too.
    SetTabOrder(Panel1, kTabOrder);

    // The handler reads the box when clicked, not now, so it picks up what the user has typed
    // since.
    Button27->OnClick = [this] { Button27Click(); };
    Button31->OnClick = [this] { Button31Click(); };
    Button35->OnClick = [this] { Button35Click(); };
    Button6->OnClick = [this] { Button6Click(); };
    Button42->OnClick = [this] { Button42Click(); };
}

// The set commands start with ":" alone and end with whatever the box ends with: the "#" that
// closes them is the user's to type.
void TForm1::Button27Click() {
    // With the starting text this queues ":&Sg135*00#".
    QueueCommand(":&Sg" + Edit3->text());
}

void TForm1::Button31Click() {
    // The sign is part of the box's text: "+35*00#" gives ":St+35*00#".
    QueueCommand(":St" + Edit4->text());
}

void TForm1::Button35Click() {
    // Differs from the longitude prefix only in the capital G, so case matters here: ":&SG+09.0#".
    QueueCommand(":&SG" + Edit5->text());
}

void TForm1::Button6Click() {
    // The date goes in month/day/year order, as Label38 asks: ":SC04/27/08#".
    QueueCommand(":SC" + Edit6->text());
}

void TForm1::Button42Click() {
    // The colons inside the time come from the box, giving ":SL12:00:00#".
    QueueCommand(":SL" + Edit7->text());
}
