// Lines on standard error when standard error is a pipe: one nobody reads, one with a little
// room, one whose reader is gone. A line never holds the caller and never goes out in pieces.
#include "StandardError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// Standard error is the write end of a pipe while this lives.
struct StderrPipe {
    int ends[2] = {-1, -1};
    int saved = dup(STDERR_FILENO);
    StderrPipe() {
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        dup2(ends[1], STDERR_FILENO);
    }
    ~StderrPipe() {
        dup2(saved, STDERR_FILENO);
        close(saved);
        for (int fd : ends)
            if (fd >= 0)
                close(fd);
    }
    // Fills the pipe but for `room` bytes.
    void Fill(std::size_t room) {
        const int size = fcntl(ends[1], F_GETPIPE_SZ);
        const int flags = fcntl(ends[1], F_GETFL);
        fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
        const std::string filler(static_cast<std::size_t>(size) - room, '.');
        EXPECT_EQ(write(ends[1], filler.data(), filler.size()), ssize_t(filler.size()));
        fcntl(ends[1], F_SETFL, flags);
    }
    std::string Read() {
        std::string got;
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
        return got;
    }
};

double SecondsFor(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// A long line (a command line of kilobytes named at close) is cut, at a character boundary,
// and says how much was left out.
TEST(StandardError, ALongLineIsCutAndSaysSo) {
    StderrPipe err;
    const std::string text = "not sent: " + std::string(8000, 'x') + "ア";
    SayOnStandardError(text);
    const std::string got = err.Read();
    ASSERT_LE(got.size(), kStandardErrorLine);
    EXPECT_EQ(got.rfind(std::string(program_invocation_short_name) + ": not sent: xxx", 0), 0u);
    EXPECT_NE(got.find(" [cut: "), std::string::npos) << got;
    EXPECT_EQ(got.back(), '\n');
    SayOnStandardError("short: ア");
    EXPECT_EQ(err.Read(), std::string(program_invocation_short_name) + ": short: ア\n");
}

// A pipe nobody reads: full, or with less room than the line (a page free: poll() says it can be
// written). Each line is lost whole within a
// short wait; the next ones are not waited for again. An 8,000-byte line used to block until the
// reader came.
TEST(StandardError, APipeNobodyReadsHoldsNothingUp) {
    const std::string prefix = std::string(program_invocation_short_name) + ": ";
    for (std::size_t room : {std::size_t{0}, std::size_t{100}, std::size_t{4096}}) {
        SCOPED_TRACE(room);
        StderrPipe err;
        err.Fill(room);
        EXPECT_LT(SecondsFor([] { SayOnStandardError(std::string(8000, 'x')); }), 1.0);
        EXPECT_LT(SecondsFor([] {
                      for (int i = 0; i < 20; ++i)
                          SayOnStandardError(std::string(500, 'y'));
                  }),
                  1.0); // the wait is not taken again for each line
        // What went out, past the filler, is whole lines only.
        const std::string got = err.Read();
        const std::string lines = got.substr(std::min(got.find_first_not_of('.'), got.size()));
        EXPECT_TRUE(lines.empty() || lines.back() == '\n') << "a piece of a line went out";
        for (std::size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1)
            EXPECT_EQ(lines.compare(at, prefix.size(), prefix), 0) << lines.substr(at, 40);
        SayOnStandardError("again");
        EXPECT_EQ(err.Read(), std::string(program_invocation_short_name) + ": again\n");
    }
}

// A pipe whose reader has gone: no signal ends the program, nothing waits.
TEST(StandardError, APipeWhoseReaderIsGoneIsNoError) {
    std::signal(SIGPIPE, SIG_IGN);
    StderrPipe err;
    close(err.ends[0]);
    err.ends[0] = -1;
    EXPECT_LT(SecondsFor([] { SayOnStandardError("nobody hears this"); }), 1.0);
}
