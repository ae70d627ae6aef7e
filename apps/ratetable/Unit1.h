// The speed-table tool: the shell with a panel that chooses, for each axis, which of the fifty
// entries of the controller's speed table is its highest speed, asks which is in force, and offers
// the slew rates, the jog pad, version and save.
#pragma once

#include "termlib/shell/ShellForm.h"

class TForm1 : public TShellForm {
public:
    TForm1();

    // Captions on the window itself, above the panel.
    TLabel* Label6;
    TLabel* Label70;

private:
    void MakeSpeedTableGrid();
};
