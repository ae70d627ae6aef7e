// Checks every tool's window test makes of its own panel, each from a table of the tool's
// design: each control where the design places it queues its command, and only after START;
// texts typed into boxes are sent unchanged; nothing visible leaves the panel; the hidden
// power-down buttons; the captions fit, in every language there is a catalogue for. Clicks as
// WindowInput.h makes them.
#pragma once

#include "termlib/shell/ShellForm.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <span>

// A control of a tool's panel where the tool's design places it (panel coordinates), and the
// text one click on it queues.
struct Press {
    QRect Place;
    const char* Command;
};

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

// The declination power-down buttons that two tools keep out of sight left of their panels.
// Before START: never seen, silent when pressed, never reached with Tab.
void ExpectHiddenPowerDownButtonsInert(TShellForm& form);
// After START: each is reached with Tab and sends its command from the keyboard.
void ExpectHiddenPowerDownButtonsSend(TShellForm& form);

// What the user reads must show whole: no caption of a button the window shows (the shell's and
// the panel's) is wider than the inside of its button.
void ExpectCaptionsFitTheirButtons(QWidget& window);

// The captions of a window in every language there is a catalogue for: `make` builds a fresh
// one. Without a catalogue every caption is as the source writes it; under the captions' own
// language (Japanese) every caption stays so, byte for byte; under any other, every caption that
// has Japanese in it reads otherwise, without Japanese, and every other caption stays as it is. In
// every language every button's caption fits inside its button, and a translated caption fits
// where its source did: no label runs into another control or out of what holds it, and a
// button's caption fits inside its focus frame unnarrowed. No catalogue is installed afterwards.
void ExpectCaptionsTranslated(const std::function<std::unique_ptr<QWidget>()>& make);
