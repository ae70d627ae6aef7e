#pragma once

#include <string>

namespace mountsim {

// A pseudo-terminal pair whose slave end the tools open as their serial device. The slave is
// raw (no echo, no line editing, no newline translation) so bytes pass unchanged. We keep a
// slave descriptor open for our whole life: otherwise every time the tool closes the port
// the master would report a hang-up until it is opened again.
class PtyLine {
public:
    PtyLine();
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    int masterFd() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

    // Hangs up the line: closing the master makes every open slave see a hang-up.
    void hangUp();

private:
    int master_ = -1;
    int keptSlave_ = -1; // never read from: the tool's reads must get every reply
    std::string slavePath_;
};

} // namespace mountsim
