// The shell window as the fault tests drive it: offscreen, its line a pseudo-terminal, its error
// reports captured (never a real modal box), and waits that keep the event loop running.
#pragma once

#include "LinkKit.h"
#include "PtyPair.h"
#include "ShellForm.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A window like the tools' own: the shell, with room below for a panel.
extern const TShellLayout kFaultLayout;

// Runs the event loop until `pred` holds; false when `limitMs` passed first.
template <typename Pred> bool WaitFor(Pred pred, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > limitMs)
            return false;
        QTest::qWait(2);
    }
    return true;
}

// Counts what a test must see come back to where it was: descriptors besides the line's far end,
// and threads.
struct Resources {
    int descriptors;
    int threads;
    bool operator==(const Resources&) const = default;
};
Resources ResourcesBesides(const PtyPair& line);
void PrintTo(const Resources& r, std::ostream* os);

struct WindowFault : ::testing::Test {
    PtyPair line;
    std::vector<std::string> reports;
    // Runs inside the captured report, as the real box's modal hooks would; empty by default.
    std::function<void()> onReport;
    std::unique_ptr<TShellForm> form;

    void SetUp() override;
    void TearDown() override;
    // A window on COM1 = line, its panel filled by `fill` before it is shown; reports captured.
    void MakeWindow(const std::function<void(TShellForm&)>& fill = nullptr);
    // Clicks START and expects the port open.
    void Start();
    // Reports that start with this text.
    int ReportsStartingWith(const std::string& prefix) const;
    // What the far end reads, `count` bytes or what came within `limitMs`, with the event loop
    // running meanwhile (the window's timers send).
    std::string Heard(std::size_t count, int limitMs = 5000);
};
