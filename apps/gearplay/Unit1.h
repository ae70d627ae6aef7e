// The backlash tool: sets and queries each axis's backlash compensation in full-step pulses
// (0 to 300). The amount is the scroll bar's position; the set command carries it as the four
// hexadecimal digits that the display beside the bar shows.
#pragma once

#include "termlib/shell/ShellForm.h"

class TForm1 : public TShellForm {
public:
    TForm1();

    void ScrollBar1Change();
    void ScrollBar2Change();
    void Button4Click();
    void Button6Click();

    TScrollBar* ScrollBar1; // RA amount
    TScrollBar* ScrollBar2; // DEC amount
    TLabel* Label9;         // RA amount, decimal
    TLabel* Label12;        // RA amount, hexadecimal
    TLabel* Label10;        // DEC amount, decimal
    TLabel* Label13;        // DEC amount, hexadecimal
    TButton* Button4;       // RA set
    TButton* Button6;       // DEC set
};
