// comports as a user runs it: listing, pinning, unpinning and forgetting on a stand-in machine,
// also when its files are not what they should be or another program holds the lock.
#include "platform/portnames/ComName.h"
#include "testkit/FakeDevices.h"
#include "testkit/PtyPair.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the built comports program as a child process and checks its exit status, its two outputs
// and the files it leaves behind. Comports() turns one run into a Result, and LineOf picks a
// single port's line from a listing. The tests set up a FakeDevices machine before the first run,
// because the child gets this process's environment. Runs within a test usually build on each
// other: what one command writes, the next one reads.
struct Result {
    // Stays -1 when the pipes cannot be made, and is -1 again when a signal ends the child, so it
    // cannot be mistaken for an exit status, which is 0 to 255.
    int status = -1;
    std::string out;
    std::string err;
};

std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Ends at end of file or on a read error. End of file comes only once the last write end of
    // the pipe is closed.
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// Runs comports with these arguments in this process's environment.
Result Comports(std::vector<std::string> args) {
    // The program's path becomes argv[0], which execv below also uses as the file to run.
    args.insert(args.begin(), COMPORTS_PATH);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change from here until execv.
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        alarm(60); // a comports that hangs is killed, and the test fails instead of hanging
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves at once, without running the test program's
        // exit handlers a second time in the child.
        _exit(127);
    }
    // The parent must give up its own write ends, or Drain would wait for an end of file that
    // never comes.
    close(out[1]);
    close(err[1]);
    Result result;
    result.err = Drain(err[0]); // small outputs: neither pipe fills while the other is read
    result.out = Drain(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // An end by signal, such as the alarm's, counts as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The listing's line for COMn.
std::string LineOf(const std::string& listing, int n) {
    // The two blanks after the name keep "COM1" from matching a "COM10" line. The result is empty
    // when the listing has no such line, and otherwise runs up to, but not including, the newline.
    const std::string start = ComName(n) + "  ";
    const auto at = listing.find(start);
    return at == std::string::npos ? "" : listing.substr(at, listing.find('\n', at) - at);
}

const std::string kFtdi = "usb-FTDI_FT232R_USB_UART_A1-if00-port0";

std::size_t LineCount(const std::string& text) {
    // Counts newlines, so a last line without one is not counted.
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

TEST(Comports, ListsSetsAndUnsets) {
    FakeDevices machine;
    PtyPair adapter, pinned;
    machine.Plug(kFtdi, adapter.Path());
    machine.AddFile("/dev/ttyACM0"); // an adapter without a by-id name
    machine.WriteUserPorts("# kept as written\nCOM4=/nonexistent/ttyS9\n");

    Result listed = Comports({});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(LineOf(listed.out, 1),
              "COM1  " + adapter.Path() + "  " + kFtdi + "  present  (automatic)");
    // The only numbered adapter took COM1 and the file pins COM4, so nothing is left to stand for
    // COM2.
    EXPECT_EQ(
        LineOf(listed.out, 2),
        "COM2  -  -  no device: no ports-file line, built-in port or adapter has this number");
    EXPECT_EQ(LineOf(listed.out, 4),
              "COM4  /nonexistent/ttyS9  -  not present  (" + machine.UserPortsFile() + ")");
    // The ttyACM0 device has no by-id name to be remembered by, so it is listed apart instead of
    // getting a number.
    EXPECT_NE(listed.out.find("without a number"), std::string::npos);
    EXPECT_NE(listed.out.find("  " + machine.Path("/dev/ttyACM0") + "\n"), std::string::npos);

    Result set = Comports({"set", "COM2", pinned.Path()});
    ASSERT_EQ(set.status, 0) << set.err;
    // The new line goes to the end; the comment and the COM4 line stay as they were.
    EXPECT_EQ(machine.ReadUserPorts(),
              "# kept as written\nCOM4=/nonexistent/ttyS9\nCOM2=" + pinned.Path() + "\n");
    listed = Comports({});
    EXPECT_EQ(LineOf(listed.out, 2),
              "COM2  " + pinned.Path() + "  -  present  (" + machine.UserPortsFile() + ")");
    // Compares the start of the line only: 6 is the length of "COM1  ", to which the path's length
    // is added.
    EXPECT_EQ(LineOf(listed.out, 1).substr(0, 6 + adapter.Path().size()),
              "COM1  " + adapter.Path());

    // The name is accepted in small letters but written as COM4. The old line goes and the new one
    // is added at the end, so COM2 now comes first.
    set = Comports({"set", "com4", "/dev/ttyS8"}); // replaces the line for COM4
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(machine.ReadUserPorts(),
              "# kept as written\nCOM2=" + pinned.Path() + "\nCOM4=/dev/ttyS8\n");

    Result unset = Comports({"unset", "COM2"});
    ASSERT_EQ(unset.status, 0) << unset.err;
    EXPECT_EQ(machine.ReadUserPorts(), "# kept as written\nCOM4=/dev/ttyS8\n");
    // "COM2  -  " is 9 characters long: the number stands for no device again.
    EXPECT_EQ(LineOf(Comports({}).out, 2).substr(0, 9), "COM2  -  ");
}

TEST(Comports, RefusesWhatTheToolsCouldNotUse) {
    FakeDevices machine;
    // Each row breaks one rule: a number beyond COM4, a relative path, a missing word, a tcp form
    // without port, without host or with a port above 65535, a path that is too long, a newline
    // that would split the ports-file line, or a command that does not exist.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"set", "COM5", "/dev/ttyUSB0"},
                                               {"set", "COM2", "ttyUSB0"},
                                               {"set", "COM2"},
                                               {"set", "COM2", "tcp:host"},
                                               {"set", "COM2", "tcp::4001"},
                                               {"set", "COM2", "tcp:host:99999"},
                                               {"set", "COM2", "/" + std::string(10000, 'x')},
                                               {"set", "COM2", "/dev/tty\nUSB0"},
                                               {"forget", "COM9"},
                                               {"unset"},
                                               {"list"}}) {
        // Cut to 20 characters because one row's path is 10,001 long.
        SCOPED_TRACE(args[0] + " " + (args.size() > 2 ? args[2].substr(0, 20) : ""));
        const Result result = Comports(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_FALSE(result.err.empty());
        EXPECT_EQ(LineCount(result.err), 1u) << result.err; // nothing echoed raw
        // Holds for the 10,001-character path too, so the message has to shorten what it quotes.
        EXPECT_LT(result.err.size(), 400u);
    }
    // None of the refused commands may have touched the ports file.
    EXPECT_EQ(machine.ReadUserPorts(), "");

    const Result help = Comports({"--help"});
    EXPECT_EQ(help.status, 0);
    // The newline put in front lets NAME, the first line of the help, match as a whole line like
    // the other headings.
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "EXIT STATUS"})
        EXPECT_NE(("\n" + help.out).find(std::string("\n") + section + "\n"), std::string::npos)
            << section;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line; // a terminal's width
    const Result version = Comports({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("comports (qira-tools) ", 0), 0u) << version.out;
    EXPECT_EQ(LineCount(version.out), 1u);
}

TEST(Comports, FilesThatAreNoPlainFilesNeitherHangNorFlood) {
    FakeDevices machine;
    const std::string ports = machine.UserPortsFile();
    struct Row {
        const char* name;
        std::function<void()> make;
        std::string warning;
    };
    std::string flood;
    // 11 characters, the number and a newline a line make 1,688,890 bytes in all, far above the 64
    // KiB limit.
    for (int i = 0; i < 100000; ++i)
        flood += "not a line " + std::to_string(i) + "\n";
    const Row rows[] = {
        {"ports file a FIFO", [&] { mkfifo(ports.c_str(), 0600); }, "not a regular file"},
        {"ports file a link to /dev/zero",
         [&] { std::filesystem::create_symlink("/dev/zero", ports); }, "not a regular file"},
        {"records a FIFO", [&] { mkfifo(machine.RecordsFile().c_str(), 0600); },
         "not a regular file"},
        {"ports file of 1.6 MB of bad lines", [&] { machine.WriteUserPorts(flood); },
         "more lines skipped"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // mkfifo and create_symlink do not make missing directories, so both parents must exist
        // before row.make().
        std::filesystem::create_directories(machine.Root() + "/state/qira-tools");
        std::filesystem::create_directories(machine.Root() + "/config/qira-tools");
        // Clears what the previous row left. For a symbolic link, remove takes away the link and
        // not its target, and a missing file is no error.
        std::filesystem::remove(ports);
        std::filesystem::remove(machine.RecordsFile());
        row.make();
        const Result listed = Comports({});
        EXPECT_EQ(listed.status, 0);
        EXPECT_NE(listed.err.find(row.warning), std::string::npos) << listed.err;
        // The 100,000 bad lines must shrink to a few warnings and a count.
        EXPECT_LE(LineCount(listed.err), 8u) << listed.err;
        // The listing still gets as far as the last port.
        EXPECT_NE(LineOf(listed.out, 4), "");
        // Never written back from what could not be read whole.
        const Result set = Comports({"set", "COM1", "/dev/ttyS1"});
        // The first letter tells the two ports-file rows from the records row, which has the same
        // warning. For the records FIFO neither branch applies, so the result of set is not
        // checked there.
        if (row.warning == "not a regular file" && row.name[0] == 'p') {
            EXPECT_EQ(set.status, 1);
            EXPECT_NE(set.err.find("cannot read " + ports), std::string::npos) << set.err;
        } else if (row.warning != "not a regular file") {
            EXPECT_EQ(set.status, 1);
            EXPECT_NE(set.err.find("longer than 64 KiB; not changed"), std::string::npos)
                << set.err;
            // An unchanged size shows that the text was not written back cut to the limit.
            EXPECT_EQ(machine.ReadUserPorts().size(), flood.size());
        }
    }
}

TEST(Comports, EditsGoThroughLinksAndNeverThroughPlantedOnes) {
    FakeDevices machine;
    const std::string ports = machine.UserPortsFile();
    const std::string kept = machine.Path("/dotfiles/ports");
    machine.AddFile("/dotfiles/ports", "COM4=/dev/ttyS4\n");
    machine.AddFile("/victim", "precious\n");
    std::filesystem::create_directories(machine.Path("/config/qira-tools"));
    std::filesystem::create_symlink(kept, ports);
    // Where the fixed temporary names used to be: links planted by someone else.
    std::filesystem::create_symlink(machine.Path("/victim"), kept + ".new");
    std::filesystem::create_symlink(machine.Path("/victim"), ports + ".new");

    Result set = Comports({"set", "COM2", "/dev/ttyS2"});
    ASSERT_EQ(set.status, 0) << set.err;
    // Replacing the link itself would leave a plain file here and the old text in its target. The
    // link must survive and the target must hold both lines.
    EXPECT_TRUE(std::filesystem::is_symlink(ports));
    EXPECT_EQ(ReadFileText(kept), "COM4=/dev/ttyS4\nCOM2=/dev/ttyS2\n");
    EXPECT_EQ(ReadFileText(machine.Path("/victim")), "precious\n");

    // A dangling link is written through to where it points, when that directory exists.
    std::filesystem::remove(kept);
    set = Comports({"set", "COM2", "/dev/ttyS2"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_TRUE(std::filesystem::is_symlink(ports));
    EXPECT_EQ(ReadFileText(kept), "COM2=/dev/ttyS2\n");
    std::filesystem::remove(ports);
    // This link points into a directory that does not exist. The edit must fail and leave the link
    // alone, not create the directory.
    std::filesystem::create_symlink(machine.Path("/gone/ports"), ports);
    set = Comports({"set", "COM2", "/dev/ttyS2"});
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("whose directory is missing"), std::string::npos) << set.err;
    EXPECT_TRUE(std::filesystem::is_symlink(ports));

    // The records, when a new adapter is seen.
    PtyPair adapter;
    machine.Plug(kFtdi, adapter.Path());
    // Made by hand so that the link can be planted before comports first writes its records.
    std::filesystem::create_directories(machine.Path("/state/qira-tools"));
    std::filesystem::create_symlink(machine.Path("/victim"), machine.RecordsFile() + ".new");
    ASSERT_EQ(Comports({}).status, 0);
    EXPECT_EQ(ReadFileText(machine.Path("/victim")), "precious\n");
    // Only the start of the record is compared, because the number after the name depends on when
    // the adapter was seen.
    EXPECT_EQ(ReadFileText(machine.RecordsFile()).rfind("COM1=" + kFtdi + " ", 0), 0u);
}

TEST(Comports, AHeldLockMakesEditsGiveUpAndListingGoOn) {
    FakeDevices machine;
    PtyPair adapter;
    machine.Plug(kFtdi, adapter.Path());
    machine.WriteUserPorts("COM4=/dev/ttyS4\n");
    // Held by the test process until the test ends, so each comports run below finds it taken.
    HeldPortLock other;
    ASSERT_TRUE(other.Held());

    const Result set = Comports({"set", "COM2", "/dev/ttyS2"});
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("is held by another program; try again"), std::string::npos) << set.err;
    EXPECT_EQ(machine.ReadUserPorts(), "COM4=/dev/ttyS4\n");
    // forget changes the records, so it needs the same lock as set.
    EXPECT_EQ(Comports({"forget", "COM1"}).status, 1);

    const Result listed = Comports({});
    EXPECT_EQ(listed.status, 0);
    // The adapter still gets its number for this listing; it is just not written down, as the
    // empty records file below confirms.
    EXPECT_EQ(LineOf(listed.out, 1),
              "COM1  " + adapter.Path() + "  " + kFtdi + "  present  (automatic)");
    EXPECT_NE(listed.err.find("adapter numbers not recorded"), std::string::npos) << listed.err;
    EXPECT_EQ(ReadFileText(machine.RecordsFile()), "");
}

TEST(Comports, NumbersStayWithinReach) {
    FakeDevices machine;
    PtyPair adapter, newcomer;
    machine.AddBuiltIn(0, 4);
    machine.Plug(kFtdi, adapter.Path());
    // The record gives the adapter COM1, which the built-in port /dev/ttyS0 now claims, so the
    // adapter has to move.
    machine.AddFile("/state/qira-tools/com-numbers", "COM1=" + kFtdi + " 100\n");

    // Its number taken by a built-in port: it moves, and comports says so.
    Result listed = Comports({});
    EXPECT_EQ(LineOf(listed.out, 2).substr(0, 6 + adapter.Path().size()),
              "COM2  " + adapter.Path());
    EXPECT_NE(listed.err.find(kFtdi + " moved from COM1 to COM2: COM1 is " +
                              machine.Path("/dev/ttyS0") + " now"),
              std::string::npos)
        << listed.err;

    // An automatic number is not a ports-file line; forget frees it.
    machine.Unplug(kFtdi);
    const Result unset = Comports({"unset", "COM2"});
    EXPECT_NE(unset.out.find("comports forget COM2"), std::string::npos) << unset.out;
    const Result forget = Comports({"forget", "COM2"});
    EXPECT_EQ(forget.status, 0) << forget.err;
    EXPECT_EQ(forget.out.rfind("COM2 forgotten: " + kFtdi, 0), 0u) << forget.out;
    EXPECT_EQ(ReadFileText(machine.RecordsFile()), "");

    // COM2 to COM4 held by absent adapters: a newcomer takes the one absent longest.
    machine.AddFile("/state/qira-tools/com-numbers", "COM2=a 300\nCOM3=b 100\nCOM4=c 200\n");
    machine.Plug("usb-new", newcomer.Path());
    listed = Comports({});
    EXPECT_EQ(LineOf(listed.out, 3).substr(0, 6 + newcomer.Path().size()),
              "COM3  " + newcomer.Path());
    EXPECT_NE(listed.err.find("COM3: usb-new takes the number of b, unplugged longest"),
              std::string::npos)
        << listed.err;
}
