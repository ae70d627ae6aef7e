// The object and constants tool: asks for catalogue objects (M 1 to 110), asks for, registers and
// clears user objects (U 1 to 32), and sets, asks for, saves and restores the drive's two base
// constants. Every box's text goes into its command as typed.
#pragma once

#include "termlib/shell/ShellForm.h"

class TForm1 : public TShellForm {
public:
    TForm1();

    void ScrollBar1Change();
    void ScrollBar2Change();
    void Button28Click();
    void Button34Click();
    void Button40Click();
    void Button42Click();
    void Button4Click();
    void Button6Click();

    TEdit* Edit3;           // M number
    TScrollBar* ScrollBar1; // writes the M number
    TEdit* Edit5;           // U number
    TScrollBar* ScrollBar2; // writes the U number
    TEdit* Edit7;           // U data
    TEdit* Edit4;           // RA base constant
    TEdit* Edit6;           // DEC base constant
    TButton* Button28;      // M query
    TButton* Button34;      // U query
    TButton* Button40;      // U clear
    TButton* Button42;      // U register
    TButton* Button4;       // RA constant set
    TButton* Button6;       // DEC constant set
    TLabel* Label5;         // note on Button7
    TLabel* Label33;        // note on Button51
};
