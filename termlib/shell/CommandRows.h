// Panels that are lists of buttons are data: one row per control, made by one loop, each button
// sending its fixed command through QueueCommand. Designer names become Qt object names.
#pragma once

#include "ShellForm.h"

#include <QPoint>
#include <QRect>

#include <span>

struct TCommandButtonRow {
    const char* Name;
    const char* Caption; // as shown; may differ from the command (a trailing blank, full width)
    QRect Geometry;
    const char* Command;
};

struct TLabelRow {
    const char* Name;
    const char* Caption;
    QPoint Position;
    int FontSize = 12; // pixels
    bool Bold = false;
};

// Makes the buttons in `parent`; a click on one queues its command on `form`.
void MakeCommandButtons(TShellForm& form, QWidget* parent, std::span<const TCommandButtonRow> rows);
void MakeLabels(QWidget* parent, std::span<const TLabelRow> rows);

// Sets the keyboard focus order of the controls of `parent` with these designer names.
void SetTabOrder(QWidget* parent, std::span<const char* const> names);
