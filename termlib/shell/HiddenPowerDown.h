// The declination power-down buttons that two tools carry outside the visible part of their
// panels: clipped from view, yet enabled with the panel, in the focus order, and pressable with
// the keyboard.
#pragma once

#include "ShellForm.h"

// Makes Button36 to Button38 and their labels Label15, Label16 and Label27 at negative x in
// `panel`. They come last in the panel's focus order when made after its other controls.
void MakeHiddenPowerDownButtons(TShellForm& form, QWidget* panel);
