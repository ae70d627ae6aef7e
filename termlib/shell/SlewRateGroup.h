// The slew-rate group as the speed-table and backlash panels have it, at the panel's top left:
// the heading, and the four rate buttons one below the other with their labels to the right.
#pragma once

#include "ShellForm.h"

// Makes Label5, Button54 to Button57 and Label57 to Label60 in `panel`.
void MakeSlewRateGroup(TShellForm& form, QWidget* panel);
