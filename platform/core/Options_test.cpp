// A window program's command line, as a user types it: what is refused (status 2), what ends the
// program at once (status 0), what is left for Qt, and the trace it starts.
#include "LineTrace.h"
#include "Options.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Works for a file written only through its descriptor too: rewind moves the shared offset back to
// the start, so the whole text is read wherever the last write ended.
std::string TextOf(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[1024];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    return text;
}

// `out` and `err` hold what went to the two streams handed to the parser, `stderrText` what
// reached descriptor 2 itself. Refusals are looked for in `err`, trace warnings in `stderrText`.
struct Outcome {
    std::optional<int> status;
    std::vector<std::string> left; // argv afterwards, without the program
    std::string out, err, stderrText;
};

// Runs the option parsing on these arguments, with the program's standard error caught too.
Outcome Take(std::vector<std::string> args) {
    // The name goes in before any pointer is taken, since an insert may move the strings.
    args.insert(args.begin(), "mountconsole");
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    // Not counted in argc: for "--help" argv has three slots and argc is 2.
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::FILE* caught = std::tmpfile();
    std::fflush(stderr);
    const int saved = dup(2);
    // The descriptor is replaced, not just the stream, so a line that bypasses stdio, as
    // SayOnStandardError writes it, is caught as well.
    dup2(fileno(caught), 2);
    Outcome outcome;
    outcome.status = TakeToolOptions(argc, argv.data(), out, err);
    // Must come before descriptor 2 is put back, or buffered text would go to the real standard
    // error.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    for (int i = 1; i < argc; ++i)
        outcome.left.push_back(argv[static_cast<std::size_t>(i)]);
    // The null has to move down with argc: once "--trace FILE" is taken from five entries, argc is
    // 3 and argv[3] is null.
    EXPECT_EQ(argv[static_cast<std::size_t>(argc)], nullptr);
    outcome.out = TextOf(out);
    outcome.err = TextOf(err);
    outcome.stderrText = TextOf(caught);
    for (std::FILE* f : {out, err, caught})
        std::fclose(f);
    return outcome;
}

// A QIRA_TRACE from the caller's environment would start a trace in tests that expect none, and a
// trace left on by a failed check must not reach the next test.
struct ToolOptions : ::testing::Test {
    void SetUp() override { unsetenv("QIRA_TRACE"); }
    void TearDown() override { StopTrace(); }
};

} // namespace

TEST_F(ToolOptions, RefusedOrEndedAtOnceOrLeftForQt) {
    struct Row {
        std::vector<std::string> args;
        std::optional<int> status;
        std::string said; // in the output (status 0) or the message (status 2)
        std::vector<std::string> left{};
    };
    // Values such as ":1", "+0+0" and "T" show that a Qt option takes its value along; standing
    // alone they would be refused as unexpected arguments, like "COM1".
    const Row rows[] = {
        {{"--help"}, 0, "usage: mountconsole [--trace FILE]"},
        {{"-platform", "offscreen", "-h"}, 0, "--trace FILE"},
        {{"--version"}, 0, "mountconsole (qira-tools) 1."},
        {{"--bogus"}, 2, "unknown option: --bogus"},
        {{"-x"}, 2, "unknown option: -x"},
        {{"COM1"}, 2, "unexpected argument: COM1"},
        {{"--trace"}, 2, "--trace needs a file name"},
        {{"--trace="}, 2, "--trace needs a file name"},
        {{"--trace", ""}, 2, "--trace needs a file name"},
        {{"--trace", "a", "--trace=b"}, 2, "--trace given twice"},
        {{"-platform"}, 2, "-platform needs a value"},
        {{"-platform", "offscreen", "--display", ":1", "-geometry", "+0+0", "-style=fusion",
          "-reverse", "-qwindowtitle", "T", "--style", "Windows"},
         std::nullopt,
         "",
         {"-platform", "offscreen", "--display", ":1", "-geometry", "+0+0", "-style=fusion",
          "-reverse", "-qwindowtitle", "T", "--style", "Windows"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front());
        const Outcome outcome = Take(row.args);
        EXPECT_EQ(outcome.status, row.status);
        // An empty status is not equal to 2, so the row for Qt looks in `out`, where its empty
        // text is found at position 0.
        const std::string& said = row.status == 2 ? outcome.err : outcome.out;
        EXPECT_NE(said.find(row.said), std::string::npos) << said;
        if (!row.status) {
            EXPECT_EQ(outcome.left, row.left);
        }
        // Holds for "--trace a --trace=b" too: the first file must not start a trace before the
        // second is refused.
        EXPECT_FALSE(TraceOn());
    }
}

// A caller may pass no arguments at all, not even argv[0] (an execve with an empty argv): argv
// then has one slot, its null, and nothing may be written past it. The program goes on, with its
// trace from the variable.
TEST_F(ToolOptions, AnEmptyArgvIsLeftAsItIsAndTheProgramGoesOn) {
    char directory[] = "/tmp/options-test-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string variable = std::string(directory) + "/variable.log";
    setenv("QIRA_TRACE", variable.c_str(), 1);
    // make_unique sets the single slot to null. On the heap, with exactly one slot, a memory
    // checker can notice a write past it.
    const auto argv = std::make_unique<char*[]>(1);
    int argc = 0;
    EXPECT_EQ(TakeToolOptions(argc, argv.get()), std::nullopt);
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(argv[0], nullptr);
    EXPECT_TRUE(TraceOn());
    StopTrace();
    unsetenv("QIRA_TRACE");
    std::ifstream written(variable);
    const std::string trace((std::istreambuf_iterator<char>(written)), {});
    EXPECT_NE(trace.find(" -- " + std::string(program_invocation_short_name) + " started "),
              std::string::npos);
    std::filesystem::remove_all(directory);
}

TEST_F(ToolOptions, TheTraceStartsFromTheOptionOrTheVariableAndAnUnwritableFileIsAWarning) {
    char directory[] = "/tmp/options-test-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string given = std::string(directory) + "/given.log";
    const std::string variable = std::string(directory) + "/variable.log";

    Outcome outcome = Take({"-platform", "offscreen", "--trace", given});
    EXPECT_EQ(outcome.status, std::nullopt);
    // Both the option and its separate value are gone, four arguments leaving two.
    EXPECT_EQ(outcome.left, (std::vector<std::string>{"-platform", "offscreen"}));
    EXPECT_TRUE(TraceOn());
    StopTrace();
    EXPECT_EQ(access(given.c_str(), F_OK), 0);

    setenv("QIRA_TRACE", variable.c_str(), 1);
    EXPECT_EQ(Take({}).status, std::nullopt);
    EXPECT_TRUE(TraceOn());
    StopTrace();
    EXPECT_EQ(access(variable.c_str(), F_OK), 0);
    unsetenv("QIRA_TRACE");

    // A missing directory makes the open fail for root as well, which file permissions would not.
    outcome = Take({"--trace=/nonexistent/dir/trace.log"});
    EXPECT_EQ(outcome.status, std::nullopt); // runs on
    EXPECT_FALSE(TraceOn());
    EXPECT_NE(outcome.stderrText.find("no trace: cannot open /nonexistent/dir/trace.log"),
              std::string::npos)
        << outcome.stderrText;

    // A FIFO: nobody reading it is a warning; with a reader, the trace goes there.
    const std::string fifo = std::string(directory) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // No reader has the FIFO open yet, so a plain blocking open for writing would hang the test
    // here.
    outcome = Take({"--trace", fifo});
    EXPECT_EQ(outcome.status, std::nullopt);
    EXPECT_FALSE(TraceOn());
    EXPECT_NE(
        outcome.stderrText.find("no trace: cannot open " + fifo + ": nothing reads from that pipe"),
        std::string::npos)
        << outcome.stderrText;
    // Without O_NONBLOCK this open would itself wait for a writer.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(Take({"--trace", fifo}).status, std::nullopt);
    EXPECT_TRUE(TraceOn());
    StopTrace();
    // Zero-filled and read one byte short, so the text stays terminated.
    char start[64] = "";
    // What was written stays in the FIFO after the trace stops, because this reader is still open.
    EXPECT_GT(read(reader, start, sizeof start - 1), 0);
    EXPECT_NE(std::string(start).find(" started "), std::string::npos) << start;
    close(reader);

    std::filesystem::remove_all(directory);
}
