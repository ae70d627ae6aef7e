// Displays of their own for a probe that must run as in a desktop session, and end with the
// object: an X server (Xvfb), and a pure Wayland session with no X anywhere (Weston's headless
// backend). For the fault suite and the benchmarks.
#pragma once

#include "LinkKit.h"

#include <csignal>
#include <memory>
#include <string>
#include <vector>

// An X display.
constexpr const char* kXvfb = "/usr/bin/Xvfb";
struct OwnDisplay {
    Program server{kXvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"}};
    const std::string number = server.ReadLine();
    std::string Variable() const { return "DISPLAY=:" + number; }
    ~OwnDisplay() { server.Signal(SIGTERM); }
};

// A pure Wayland session. Why() says why it cannot run here, "" when it runs.
constexpr const char* kWeston = "/usr/bin/weston";
class OwnWaylandDisplay {
public:
    OwnWaylandDisplay();
    ~OwnWaylandDisplay();
    const std::string& Why() const { return why_; }
    // What a probe's environment needs to run in it.
    std::vector<std::string> Variables() const;
    // The compositor goes away at once, as when it crashes or the session is killed.
    void Kill();

private:
    std::string runtime_; // its own XDG_RUNTIME_DIR
    std::string socket_;
    std::unique_ptr<Program> server_;
    std::string why_;
};
