/*
 * Builds a window whose buttons each turn into one text command. Buttons with a fixed command come
 * from the kButtons table, while those that need a box's text are made one by one in the
 * constructor and get a handler that joins a prefix, the text and a closing #. The scroll bars
 * write into their number boxes and the handlers read the boxes, not the bars, so the text on show
 * decides what is queued. The controls must exist before the constructor names them in the tab
 * order.
 */
#include "Unit1.h"

#include "termlib/shell/CommandRows.h"
#include "termlib/shell/HiddenPowerDown.h"
#include "termlib/shell/SharedCommands.h"

#include <QPalette>

namespace {

// Panel1's corner is the origin for the geometry in the tables below: Button23 at {520, 56} stands
// at 536, 160 in the window. Designated initializers must keep the order in which TShellLayout
// declares its fields.
const TShellLayout kLayout = {
    .Caption = "QIRA MV-70 動作テスト　2008,8/3    KESTON WORKS",
    .Position = {1, 1},
    .ClientSize = {749, 526},
    .Label1 = {264, 8},
    .Edit1 = {264, 24, 209, 20},
    .Edit1Text = "#:*V#",
    .Button2 = {496, 24},
    .Label2 = {264, 56},
    .Edit2 = {264, 72, 417, 27},
    .Panel1 = {16, 104, 705, 401},
    .Edit2FontSize = 19,
    .Edit2Bold = true,
};

// Name, caption, place and command of the buttons that read no box. QT_TRANSLATE_NOOP leaves the
// literal as it is and just marks it for the translation tools. A command without a value asks, so
// "#:&XRA#" here is the query to Button4's setting command.
const TCommandButtonRow kButtons[] = {
    {"Button23", ":*V#", {520, 56, 97, 25}, shared::kVersion},
    {"Button7", QT_TRANSLATE_NOOP("qira", "：＆ＲＥＳＥＴ"), {520, 136, 97, 33}, "#:&URESET#"},
    {"Button51", QT_TRANSLATE_NOOP("qira", "：＆ＵＮＥＷ＃"), {520, 200, 97, 33}, "#:&UNEW#"},
    {"Button5", QT_TRANSLATE_NOOP("qira", "確認"), {304, 272, 75, 25}, "#:&XRA#"},
    {"Button8", QT_TRANSLATE_NOOP("qira", "確認"), {304, 328, 75, 25}, "#:&XDEC#"},
    {"Button9", QT_TRANSLATE_NOOP("qira", "NEW 保存する"), {104, 376, 105, 25}, "#:&XNEW#"},
    {"Button10", QT_TRANSLATE_NOOP("qira", "RESET　復元する"), {216, 376, 105, 25}, "#:&XRESET#"},
};

// Label5 and Label33 are not rows here because they need a larger font and their own colours,
// which MakeNote gives them.
const TLabelRow kLabels[] = {
    {"Label18", QT_TRANSLATE_NOOP("qira", "数字の部分を修正して入力してください"), {24, 8}},
    {"Label10", QT_TRANSLATE_NOOP("qira", "番号を入力してください"), {104, 40}},
    {"Label9", QT_TRANSLATE_NOOP("qira", "M天体"), {56, 64}},
    {"Label7", shared::kVersionLabel, {520, 40}},
    {"Label14", QT_TRANSLATE_NOOP("qira", "番号を入力してください"), {104, 112}},
    {"Label13", QT_TRANSLATE_NOOP("qira", "U天体"), {56, 136}},
    {"Label40", QT_TRANSLATE_NOOP("qira", "U天体"), {56, 176}},
    {"Label17", QT_TRANSLATE_NOOP("qira", "データを入力してください"), {104, 176}},
    {"Label6", QT_TRANSLATE_NOOP("qira", "赤経　基本定数"), {104, 256}},
    {"Label8", QT_TRANSLATE_NOOP("qira", "赤緯　基本定数"), {104, 312}},
    {"Label11", QT_TRANSLATE_NOOP("qira", "システム基本定数"), {104, 360}},
};

// Tab goes through the panel from top to bottom, the hidden buttons last.
const char* const kTabOrder[] = {
    "Edit3",    "ScrollBar1", "Button28", "Button23", "Edit5",    "ScrollBar2",
    "Button34", "Button40",   "Button7",  "Button42", "Edit7",    "Button51",
    "Button4",  "Edit4",      "Button5",  "Button6",  "Edit6",    "Button8",
    "Button9",  "Button10",   "Button36", "Button37", "Button38",
};

// The parent owns the box, so nobody deletes the returned pointer.
TEdit* MakeBox(QWidget* parent, const char* name, const char* text, const QRect& geometry,
               int pixels) {
    auto* box = new TEdit(parent, name, QString::fromUtf8(text), geometry);
    box->SetFont(pixels);
    return box;
}

TEdit* MakeBlackBox(QWidget* parent, const char* name, const char* text, const QRect& geometry,
                    int pixels) {
    TEdit* box = MakeBox(parent, name, text, geometry, pixels);
    // Fixed black, whatever text colour the desktop's palette would give.
    box->SetTextColor(Qt::black);
    return box;
}

// Number boxes are written by their scroll bar, which starts at 1.
TScrollBar* MakeNumberBar(QWidget* parent, const char* name, const QRect& geometry, int most) {
    // The range is 1 to `most`, so a larger value is held at the end: setting 1000 on the M bar
    // gives 110.
    return new TScrollBar(parent, name, Qt::Vertical, geometry, 1, most, 1);
}

TLabel* MakeNote(QWidget* parent, const char* name, const char* caption, QPoint position) {
    auto* label = new TLabel(parent, name, QString::fromUtf8(caption), position);
    label->SetFont(16);
    // The background follows the theme's tooltip colour while the text stays black.
    label->SetColors(Qt::black, label->palette().color(QPalette::ToolTipBase));
    return label;
}

// The button has no handler yet; the constructor attaches one at its end.
TButton* MakeButton(QWidget* parent, const char* name, const char* caption, const QRect& geometry) {
    return new TButton(parent, name, QString::fromUtf8(caption), geometry);
}

} // namespace

TForm1::TForm1() : TShellForm(kLayout) {
    // Labels on the panel inherit this palette. The Disabled group is left out, so disabled
    // controls keep their greyed text.
    QPalette black = Panel1->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        black.setColor(group, QPalette::WindowText, Qt::black);
    Panel1->setPalette(black);

    Edit3 = MakeBox(Panel1, "Edit3", "01", {104, 56, 113, 35}, 27);
    ScrollBar1 = MakeNumberBar(Panel1, "ScrollBar1", {224, 48, 49, 41}, 110);
    Button28 = MakeButton(Panel1, "Button28", QT_TRANSLATE_NOOP("qira", "確認"), {304, 56, 65, 25});
    Edit5 = MakeBox(Panel1, "Edit5", "01", {104, 128, 113, 35}, 27);
    ScrollBar2 = MakeNumberBar(Panel1, "ScrollBar2", {224, 120, 49, 41}, 32);
    Button34 =
        MakeButton(Panel1, "Button34", QT_TRANSLATE_NOOP("qira", "確認"), {304, 136, 65, 25});
    Button40 =
        MakeButton(Panel1, "Button40", QT_TRANSLATE_NOOP("qira", "クリア"), {384, 136, 65, 25});
    Button42 = MakeButton(Panel1, "Button42", QT_TRANSLATE_NOOP("qira", "登録"), {24, 192, 65, 25});
    Edit7 =
        MakeBlackBox(Panel1, "Edit7", "12:30:40 +08:09:15 abc comment", {104, 192, 241, 23}, 15);
    Button4 =
        MakeButton(Panel1, "Button4", QT_TRANSLATE_NOOP("qira", "赤経　登録"), {24, 272, 65, 25});
    Edit4 = MakeBlackBox(Panel1, "Edit4", "00195000", {104, 272, 185, 24}, 16);
    Button6 =
        MakeButton(Panel1, "Button6", QT_TRANSLATE_NOOP("qira", "赤緯　登録"), {24, 328, 65, 25});
    Edit6 = MakeBlackBox(Panel1, "Edit6", "00195000", {104, 328, 185, 24}, 16);

    MakeCommandButtons(*this, Panel1, kButtons);
    // Looked up by object name, so the rows must have been made first, and a name changed in
    // kButtons must change here too: findChild returns null for an unknown one.
    for (const char* bold : {"Button7", "Button51"})
        Panel1->findChild<TButton*>(bold)->SetFont(12, true);

    MakeLabels(Panel1, kLabels);
    MakeHiddenPowerDownButtons(*this, Panel1);
    Label5 =
        MakeNote(Panel1, "Label5", QT_TRANSLATE_NOOP("qira", "U天体全部クリアする"), {512, 120});
    Label33 =
        MakeNote(Panel1, "Label33", QT_TRANSLATE_NOOP("qira", "U天体全部を保存する"), {512, 184});

    // Comes after the last control is made, the hidden buttons included, because the list refers
    // to them by name.
    SetTabOrder(Panel1, kTabOrder);

    ScrollBar1->OnChange = [this] { ScrollBar1Change(); };
    ScrollBar2->OnChange = [this] { ScrollBar2Change(); };
    Button28->OnClick = [this] { Button28Click(); };
    Button34->OnClick = [this] { Button34Click(); };
    Button40->OnClick = [this] { Button40Click(); };
    Button42->OnClick = [this] { Button42Click(); };
    Button4->OnClick = [this] { Button4Click(); };
    Button6->OnClick = [this] { Button6Click(); };
}

// The bar writes its position over whatever was typed; typing never moves the bar.
void TForm1::ScrollBar1Change() {
    // The number is not padded: the box starts as "01", and position 2 writes "2".
    Edit3->setText(QString::number(ScrollBar1->value()));
}

void TForm1::ScrollBar2Change() {
    // Edit5 feeds the query, clear and register commands, so moving this bar changes the target of
    // all three.
    Edit5->setText(QString::number(ScrollBar2->value()));
}

void TForm1::Button28Click() {
    // With the starting text "01" this queues "#:&LM01#".
    QueueCommand("#:&LM" + Edit3->text() + "#");
}

void TForm1::Button34Click() {
    QueueCommand("#:&LU" + Edit5->text() + "#");
}

// Clearing a user object is registering it with no data.
void TForm1::Button40Click() {
    QueueCommand("#:&U" + Edit5->text() + "=#");
}

void TForm1::Button42Click() {
    // With an empty Edit7 this is the same command as Button40's, so registering nothing clears
    // the object.
    QueueCommand("#:&U" + Edit5->text() + "=" + Edit7->text() + "#");
}

void TForm1::Button4Click() {
    // An empty Edit4 leaves "#:&XRA#", which is Button5's query instead of a setting.
    QueueCommand("#:&XRA" + Edit4->text() + "#");
}

void TForm1::Button6Click() {
    QueueCommand("#:&XDEC" + Edit6->text() + "#");
}
