// comports as a user runs it: listing, pinning and unpinning on a stand-in machine.
#include "platform/serial/FakeDevices.h"
#include "testkit/PtyPair.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// Runs comports with these arguments in this process's environment.
Result Comports(std::vector<std::string> args) {
    args.insert(args.begin(), COMPORTS_PATH);
    std::vector<char*> argv;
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
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Result result;
    result.err = Drain(err[0]); // small outputs: neither pipe fills while the other is read
    result.out = Drain(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The listing's line for COMn.
std::string LineOf(const std::string& listing, int n) {
    const std::string start = "COM" + std::to_string(n) + "  ";
    const auto at = listing.find(start);
    return at == std::string::npos ? "" : listing.substr(at, listing.find('\n', at) - at);
}

const std::string kFtdi = "usb-FTDI_FT232R_USB_UART_A1-if00-port0";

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
    EXPECT_EQ(LineOf(listed.out, 2),
              "COM2  -  -  none: no ports-file line, built-in port or adapter has this number");
    EXPECT_EQ(LineOf(listed.out, 4),
              "COM4  /nonexistent/ttyS9  -  not present  (" + machine.UserPortsFile() + ")");
    EXPECT_NE(listed.out.find("without a number"), std::string::npos);
    EXPECT_NE(listed.out.find("  " + machine.Path("/dev/ttyACM0") + "\n"), std::string::npos);

    Result set = Comports({"set", "COM2", pinned.Path()});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(machine.ReadUserPorts(),
              "# kept as written\nCOM4=/nonexistent/ttyS9\nCOM2=" + pinned.Path() + "\n");
    listed = Comports({});
    EXPECT_EQ(LineOf(listed.out, 2),
              "COM2  " + pinned.Path() + "  -  present  (" + machine.UserPortsFile() + ")");
    EXPECT_EQ(LineOf(listed.out, 1).substr(0, 6 + adapter.Path().size()),
              "COM1  " + adapter.Path());

    set = Comports({"set", "com4", "/dev/ttyS8"}); // replaces the line for COM4
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(machine.ReadUserPorts(),
              "# kept as written\nCOM2=" + pinned.Path() + "\nCOM4=/dev/ttyS8\n");

    Result unset = Comports({"unset", "COM2"});
    ASSERT_EQ(unset.status, 0) << unset.err;
    EXPECT_EQ(machine.ReadUserPorts(), "# kept as written\nCOM4=/dev/ttyS8\n");
    EXPECT_EQ(LineOf(Comports({}).out, 2).substr(0, 9), "COM2  -  ");
}

TEST(Comports, RefusesWhatTheToolsCouldNotUse) {
    FakeDevices machine;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"set", "COM5", "/dev/ttyUSB0"},
                                               {"set", "COM2", "ttyUSB0"},
                                               {"set", "COM2"},
                                               {"unset"},
                                               {"list"}}) {
        SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
        const Result result = Comports(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_FALSE(result.err.empty());
    }
    EXPECT_EQ(machine.ReadUserPorts(), "");

    const Result help = Comports({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "EXIT STATUS"})
        EXPECT_NE(("\n" + help.out).find(std::string("\n") + section + "\n"), std::string::npos)
            << section;
}
