// The shell placed for tests and benchmarks: the shell alone, with room below for a panel.
#pragma once

#include "termlib/shell/ShellForm.h"

extern const TShellLayout kTestLayout;
