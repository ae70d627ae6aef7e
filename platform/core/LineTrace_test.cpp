// The trace's sinks as they misbehave: a pipe nobody reads, a pipe whose reader is gone, a full
// disk, a named pipe with no reader. None may hold a caller or end the program.
#include "LineTrace.h"
#include "testkit/LinkKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Lines as a flood brings them, far more than a pipe holds.
double SecondsToTrace(int lines) {
    const std::string chunk(200, 'r');
    const auto start = Clock::now();
    for (int i = 0; i < lines; ++i)
        TraceReceived("COM1", chunk);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

// Nobody reads the pipe: callers go on at once, lines beyond what the queue holds are dropped
// and counted, and the count is in the trace where the gap is.
TEST(LineTrace, AStalledPipeDropsAndCountsInsteadOfWaiting) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_TRUE(StartTrace("/proc/self/fd/" + std::to_string(ends[1])));
    const double seconds = SecondsToTrace(50'000);
    // A blocked write would never return; the bound only has to tell that from a sanitizer on a
    // loaded machine, which took 5.6 s with 16 tests running on two processors.
    EXPECT_LT(seconds, 30.0);
    // Now the pipe is read: the queue empties, the next line follows the gap.
    std::string text;
    std::thread reader([&] {
        char buffer[65536];
        ssize_t n;
        while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    TraceSent("COM1", "#:Qn#");
    StopTrace();
    close(ends[1]);
    reader.join();
    close(ends[0]);
    const auto gap = text.find(" trace lines dropped\n");
    ASSERT_NE(gap, std::string::npos);
    const auto begin = text.rfind("-- ", gap);
    const long dropped = std::stol(text.substr(begin + 3, gap - begin - 3));
    std::cout << "50000 lines of 200 bytes traced in " << seconds << " s, " << dropped
              << " dropped\n";
    EXPECT_GT(dropped, 1000);
    EXPECT_NE(text.find("-> #:Qn#", gap), std::string::npos);
}

struct Sink {
    const char* name;
    std::string (*make)(); // the trace's path
    const char* warning;   // what standard error says
    bool starts;           // whether the trace starts at all
};

const Sink kSinks[] = {
    {"ReaderGone",
     [] {
         int ends[2];
         EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
         close(ends[0]);
         return "/proc/self/fd/" + std::to_string(ends[1]); // written end stays open: a leak
     },
     "trace ended: cannot write", true},
    {"FullDisk", [] { return std::string("/dev/full"); }, "trace ended: cannot write /dev/full",
     true},
    {"NamedPipeWithoutReader",
     [] {
         // In a directory of its own: a name made of the process number alone met, in /tmp,
         // another user's pipe left by a test run with the same number, which nobody may remove.
         std::string directory = testing::TempDir() + "/trace_fifo_XXXXXX";
         EXPECT_NE(mkdtemp(directory.data()), nullptr);
         const std::string path = directory + "/fifo";
         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
         return path;
     },
     "nothing reads from that pipe", false},
};

struct BrokenSink : ::testing::TestWithParam<Sink> {};

// One warning; the trace ends (or never starts); the program lives on, SIGPIPE or not.
TEST_P(BrokenSink, OneWarningAndTheTraceEnds) {
    std::signal(SIGPIPE, SIG_DFL); // as a program starts
    CaughtStderr err;
    const std::string path = GetParam().make();
    const auto start = Clock::now();
    EXPECT_EQ(StartTrace(path), GetParam().starts);
    for (int i = 0; i < 100 && TraceOn(); ++i) {
        TraceSent("COM1", "#:Mn#");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(TraceOn());
    StopTrace();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 5.0);
    const std::string said = err.Text();
    const auto first = said.find(GetParam().warning);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("warning", first + 1), std::string::npos) << said; // only one
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
        unlink(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Sinks, BrokenSink, ::testing::ValuesIn(kSinks),
                         [](const auto& info) { return std::string(info.param.name); });
