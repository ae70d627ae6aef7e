// The shell window as the fault tests drive it, and what they count to see nothing leaked.
#pragma once

#include "LinkKit.h"
#include "PtyPair.h"
#include "WindowFixture.h"

#include <QTest>

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Counts what a test must see come back to where it was: descriptors besides the line's far end,
// and threads.
struct Resources {
    int descriptors;
    int threads;
    bool operator==(const Resources&) const = default;
};
Resources ResourcesBesides(const PtyPair& line);
void PrintTo(const Resources& r, std::ostream* os);

// An X display of its own (Xvfb) for a probe that must run under X11, as in a desktop session; it
// ends with this object.
constexpr const char* kXvfb = "/usr/bin/Xvfb";
struct OwnDisplay {
    Program server{kXvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"}};
    const std::string number = server.ReadLine();
    std::string Variable() const { return "DISPLAY=:" + number; }
    ~OwnDisplay() { server.Signal(SIGTERM); }
};

// A pure Wayland session of its own, no X anywhere (Weston's headless backend), for a probe that
// must run as on such a desktop; it ends with this object. Why() says why it cannot run here, ""
// when it runs.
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

// The shell on COM1 = line, its panel filled by each test (MakeWindow); reports captured.
struct WindowFault : ShellWindowTest {
    // Reports that start with this text.
    int ReportsStartingWith(const std::string& prefix) const;
    // What the far end reads, `count` bytes or what came within `limitMs`, with the event loop
    // running meanwhile (the window's timers send).
    std::string Heard(std::size_t count, int limitMs = 5000);
};
