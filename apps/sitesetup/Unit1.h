// The site information tool: sets and asks for the site's longitude and latitude, the offset from
// universal time, the date and the local time, and asks for the local sidereal time. A set command
// is its prefix followed by the box's text as typed; the box carries the closing "#" itself.
#pragma once

#include "termlib/shell/ShellForm.h"

class TForm1 : public TShellForm {
public:
    TForm1();

    void Button27Click();
    void Button31Click();
    void Button35Click();
    void Button6Click();
    void Button42Click();

    TEdit* Edit3;      // longitude
    TEdit* Edit4;      // latitude
    TEdit* Edit5;      // offset from universal time
    TEdit* Edit6;      // date
    TEdit* Edit7;      // local time
    TButton* Button27; // longitude set
    TButton* Button31; // latitude set
    TButton* Button35; // offset set
    TButton* Button6;  // date set
    TButton* Button42; // local time set
};
