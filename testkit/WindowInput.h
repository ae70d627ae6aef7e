// What a user does to a tool's window, and what it queued: clicks and presses where the design
// puts a control, Tab and Space through the focus chain. Each returns the text queued and lets
// the send timer send it, as the window would 50 ms later, so each input is seen alone and the
// window's send policy passes through its own states only.
#pragma once

#include "termlib/shell/ShellForm.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <map>
#include <set>
#include <vector>

// Clicks the left mouse button at `windowPoint` (client coordinates of the window) on whatever
// control lies there, as the user would. Returns the text queued by it ("" when the click queued
// nothing). What waited before is sent first, so each click is seen alone.
QString ClickAndTakeQueued(TShellForm& form, QPoint windowPoint);

// Clicks the middle of `place`, a control's place in the panel whose top left is at `panel` in
// the window. Returns what the click queued, as ClickAndTakeQueued.
QString ClickInPanel(TShellForm& form, QPoint panel, const QRect& place);

// The centre of what shows of a control (window coordinates) and its corners one pixel in: a
// control placed a few pixels off misses at least one of them.
std::vector<QPoint> ClickPoints(const QRect& visible);

// Presses, or releases, the left mouse button at `windowPoint`.
void PressAt(TShellForm& form, QPoint windowPoint);
void ReleaseAt(TShellForm& form, QPoint windowPoint);

// The text waiting for the send timer, or "" when nothing waits; it is sent, as the timer would.
QString TakeQueued(TShellForm& form);

// Tabs from the command line through the window's focus chain (twice round), pressing Space on
// each control named in `names` when it has the focus. Returns what each of them queued.
std::map<QString, QString> TabAndPress(TShellForm& form, const std::set<QString>& names);
