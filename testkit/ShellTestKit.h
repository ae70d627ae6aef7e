// Helpers for window tests of the tools: click where the design says a control is, and see
// what that queued.
#pragma once

#include "WindowTest.h"
#include "termlib/shell/ShellForm.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

// Clicks the left mouse button at `windowPoint` (client coordinates of the window) on whatever
// control lies there, as the user would. Returns the text queued by it ("" when the click queued
// nothing). The command line and the send timer are reset first, so each click is seen alone.
QString ClickAndTakeQueued(TShellForm& form, QPoint windowPoint);

// A control of a tool's panel where the tool's design places it (panel coordinates), and the
// text one click on it queues.
struct Press {
    QRect Place;
    const char* Command;
};

// Clicks the middle of `place`, a control's place in the panel whose top left is at `panel` in
// the window. Returns what the click queued, as ClickAndTakeQueued.
QString ClickInPanel(TShellForm& form, QPoint panel, const QRect& place);

// Clicks each control in turn: before START, none may queue anything; after it, each must queue
// its command.
void ExpectPressesQueueNothing(TShellForm& form, QPoint panel, std::span<const Press> presses);
void ExpectPressesQueueTheirCommands(TShellForm& form, QPoint panel,
                                     std::span<const Press> presses);

// A text typed into a box (designer name), and the command a control of the panel then queues.
struct BoxText {
    const char* Box;
    const char* Text;
    QRect Place;
    const char* Command;
};

// For each case: types the text, clicks the control, expects its command and the box still
// holding the text (nothing is reset after sending); puts the box's text back.
void ExpectBoxTextsSentUnchanged(TShellForm& form, QPoint panel, std::span<const BoxText> cases);

// Every control on the panel, but for those kept out of sight left of it, lies wholly within it.
void ExpectVisibleControlsWithinPanel(TShellForm& form);

// The centre of what shows of a control (window coordinates) and its corners one pixel in: a
// control placed a few pixels off misses at least one of them.
std::vector<QPoint> ClickPoints(const QRect& visible);

// Presses, or releases, the left mouse button at `windowPoint`.
void PressAt(TShellForm& form, QPoint windowPoint);
void ReleaseAt(TShellForm& form, QPoint windowPoint);

// The text queued since the last reset, or "" when nothing was queued; resets.
QString TakeQueued(TShellForm& form);

// Tabs from the command line through the window's focus chain (twice round), pressing Space on
// each control named in `names` when it has the focus. Returns what each of them queued.
std::map<QString, QString> TabAndPress(TShellForm& form, const std::set<QString>& names);

// The declination power-down buttons that two tools keep out of sight left of their panels.
// Before START: never seen, silent when pressed, never reached with Tab.
void ExpectHiddenPowerDownButtonsInert(TShellForm& form);
// After START: each is reached with Tab and sends its command from the keyboard.
void ExpectHiddenPowerDownButtonsSend(TShellForm& form);

// The captions of a window in both languages: `make` builds a fresh one. Without the English
// translation every caption is as the source writes it; with it, every caption that has Japanese in
// it reads otherwise and every other caption stays as it is, and no caption runs into another
// control or out of what holds it. The translation is off again afterwards.
void ExpectCaptionsTranslated(const std::function<std::unique_ptr<QWidget>()>& make);

// A tool's window on the window fixture, made and shown before each test.
template <typename Form> struct ToolWindowTest : WindowTest<Form> {
    void SetUp() override {
        WindowTest<Form>::SetUp();
        this->Show(std::make_unique<Form>());
    }
    // Presses START; the panel must come alive without a report.
    void Start() {
        WindowTest<Form>::Start();
        ASSERT_TRUE(this->form->Panel1->isEnabled());
        ASSERT_TRUE(this->reports.empty()) << this->reports[0];
    }
};
