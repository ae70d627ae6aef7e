// The jog pad: four press-and-hold buttons in a cross. A mouse press queues the move, the release
// queues the matching stop, which no later command replaces; the keyboard sends nothing. A hold
// that loses its release (a modal box opens, the window loses the mouse or closes) queues the
// stop all the same, so the mount never keeps moving with nobody holding the button.
#pragma once

#include "ShellForm.h"

#include <QPoint>

struct TJogPadPlace {
    QPoint Up;    // BitBtn1 "DU"
    QPoint Down;  // BitBtn2 "DD"
    QPoint Left;  // BitBtn3 "RL"
    QPoint Right; // BitBtn4 "RR"
};

void MakeJogPad(TShellForm& form, QWidget* parent, const TJogPadPlace& place);
