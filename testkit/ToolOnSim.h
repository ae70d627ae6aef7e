// A tool's window talking to the real simulated controller on a pseudo-terminal as COM1: what
// the end-to-end tests of each tool stand on.
#pragma once

#include "sim/testkit/SimProcess.h"
#include "termlib/shell/ShellForm.h"

#include <QString>

#include <string>
#include <vector>

class ToolOnSim {
public:
    // Starts the simulator, points COM1 at its line and collects error reports instead of
    // showing boxes.
    ToolOnSim();
    ~ToolOnSim();

    // Presses START with the mouse; true when the port opened.
    bool Start(TShellForm& form);

    // Clicks the control of that designer name and waits (generously) until the reply box shows
    // a text matching `pattern` (a whole-text regular expression); returns the reply box's text.
    QString Click(TShellForm& form, const char* name, const QString& pattern);
    // Types the command into the command line, presses the send button, waits as above.
    QString Send(TShellForm& form, const QString& command, const QString& pattern);
    // Presses or releases the left mouse button on the control of that designer name.
    void Press(TShellForm& form, const char* name);
    void Release(TShellForm& form, const char* name);
    // Lets the window's event loop run for `ms` milliseconds.
    static void Wait(int ms);

    const std::vector<std::string>& Reports() const { return reports_; }

private:
    QString WaitForReply(TShellForm& form, const QString& pattern);
    SimProcess sim_;
    std::vector<std::string> reports_;
};
