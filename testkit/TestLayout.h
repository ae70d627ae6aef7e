// The shell placed for tests and benchmarks: the shell alone, with room below for a panel, and a
// jog pad placed in that panel.
#pragma once

#include "termlib/shell/JogPad.h"
#include "termlib/shell/ShellForm.h"

extern const TShellLayout kTestLayout;
extern const TJogPadPlace kTestJogPad;

// Puts a jog pad where kTestJogPad says into the window's panel.
void AddTestJogPad(TShellForm& form);
