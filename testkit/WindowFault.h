// The shell window as the fault tests drive it, and what they count to see nothing leaked.
#pragma once

#include "Displays.h"
#include "LinkKit.h"
#include "PtyPair.h"
#include "WindowFixture.h"

#include <QTest>

#include <gtest/gtest.h>
#include <ostream>
#include <string>

// Counts what a test must see come back to where it was: descriptors besides the line's far end,
// and threads.
struct Resources {
    int descriptors;
    int threads;
    bool operator==(const Resources&) const = default;
};
Resources ResourcesBesides(const PtyPair& line);
void PrintTo(const Resources& r, std::ostream* os);

// Writes to the port until its output queue is stuck, as behind a far end that takes nothing
// more; false when it never was.
bool WriteUntilStuck(TComm& comm);

// The shell on COM1 = line, its panel filled by each test (MakeWindow); reports captured.
struct WindowFault : ShellWindowTest {
    // Reports that start with this text.
    int ReportsStartingWith(const std::string& prefix) const;
    // What the far end reads, `count` bytes or what came within `limitMs`, with the event loop
    // running meanwhile (the window's timers send).
    std::string Heard(std::size_t count, int limitMs = 5000);
};
