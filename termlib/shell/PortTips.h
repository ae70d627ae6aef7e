// Tool tips on the COM choices: the device each stands for, the adapter's by-id name, and why it
// cannot be opened when that is known. Worked out each time a tip is about to show, so an adapter
// plugged in while the window is open is seen; the captions stay as they are.
#pragma once

#include <QString>

class QWidget;

// Gives `choice` the tip of COM<number>.
void AddPortTip(QWidget* choice, int number);

// The tip's text: the device (a link followed to its end), "by-id: NAME" for an adapter, and
// "not present", "no permission: join group G", "in use by PROGRAM (PID n)" or "no device: WHY"
// when so. A line longer than about 80 characters loses its middle to "…"; control characters are
// written \xHH.
QString PortTipText(int number);
