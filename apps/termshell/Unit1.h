// The shell alone, with an empty command panel: for trying a line by hand.
#pragma once

#include "termlib/shell/ShellForm.h"

class TForm1 : public TShellForm {
public:
    TForm1();
};
