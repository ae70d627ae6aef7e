// What the engine tests stand on: a clock moved by hand, a store in memory, a rig that sends
// framed command texts to a controller as the tools do, the angle in an answer, and a temporary
// directory (for the state file and the program's tests too). SimProcess.h starts the real
// program.
#pragma once

#include "controller.h"
#include "framer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace mountsim::test {

class FakeClock : public Clock {
public:
    explicit FakeClock(TimePoint start) : now_(start) {}
    TimePoint now() const override { return now_; }
    void advance(std::chrono::duration<double> by) {
        now_ += std::chrono::duration_cast<TimePoint::duration>(by);
    }

private:
    TimePoint now_;
};

class MemoryStore : public StateStore {
public:
    std::string load() override { return text; }
    void save(const std::string& saved) override { text = saved; }
    std::string text;
};

// 2024-03-20 12:00:00 UT; 21:00:00 local with the standard offset of +9 h.
inline Clock::TimePoint testStart() {
    using namespace std::chrono;
    return sys_days{year(2024) / March / 20} + hours(12);
}

// A controller with a fake clock, as seen through the framer.
class Rig {
public:
    explicit Rig(StateStore& store, Dialect dialect = Dialect::Native)
        : controller(clock, store, {}, dialect) {}

    // Sends one framed command text (":GR#", "#:GR#") and gives the answer bytes.
    std::string send(std::string_view text) {
        const auto commands = commandsOf(framer.feed(text));
        EXPECT_EQ(commands.size(), 1u) << "not one command: " << text;
        std::string answers;
        for (const auto& command : commands) {
            answers += controller.handle(command).value_or("");
        }
        return answers;
    }

    FakeClock clock{testStart()};
    Framer framer;
    Controller controller;
};

// A rig with its own store in memory.
struct MemoryRig : MemoryStore, Rig {
    explicit MemoryRig(Dialect dialect = Dialect::Native)
        : Rig(static_cast<MemoryStore&>(*this), dialect) {}
};

// Degrees, minutes and seconds of an altitude or azimuth answer ("+55<DF>00'12#",
// "180<DF>00'00#"), in arc-seconds.
inline double arcSecondsOf(const std::string& text) {
    int degrees = 0;
    int minutes = 0;
    int seconds = 0;
    const bool negative = text.starts_with('-');
    const bool signed_ = negative || text.starts_with('+');
    EXPECT_EQ(
        std::sscanf(text.c_str() + (signed_ ? 1 : 0), "%d%*c%d'%d#", &degrees, &minutes, &seconds),
        3)
        << text;
    const double value = (degrees * 60.0 + minutes) * 60.0 + seconds;
    return negative ? -value : value;
}

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mountsim-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace mountsim::test
