// Helpers for window tests of the tools: click where the design says a control is, and see
// what that queued.
#pragma once

#include "ShellForm.h"

#include <QPoint>
#include <QString>

// Clicks the left mouse button at `windowPoint` (client coordinates of the window) on whatever
// control lies there, as the user would. Returns the text queued by it ("" when the click queued
// nothing). The command line and the send timer are reset first, so each click is seen alone.
QString ClickAndTakeQueued(TShellForm& form, QPoint windowPoint);

// Presses, or releases, the left mouse button at `windowPoint`.
void PressAt(TShellForm& form, QPoint windowPoint);
void ReleaseAt(TShellForm& form, QPoint windowPoint);

// The text queued since the last reset, or "" when nothing was queued; resets.
QString TakeQueued(TShellForm& form);
