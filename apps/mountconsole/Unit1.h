// The mount console: the shell with a panel of 58 buttons, each sending one fixed command (LX200
// motion and position, slew rates, focuser, the PXR 4.1 set and the controller's own settings),
// most with a label saying what the command does.
#pragma once

#include "termlib/shell/ShellForm.h"

class TForm1 : public TShellForm {
public:
    TForm1();
};
