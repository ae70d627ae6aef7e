// Every program of the suite started with no arguments at all, not even its own name (argc 0, as
// an execve with an empty argv gives): each starts, or refuses cleanly, and reads its environment
// whole. The preloaded EMPTY_ARGV_PATH hands the program the empty argv.
#include "testkit/FakeDevices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;

namespace {

struct Started {
    pid_t pid = -1;
    int out = -1, err = -1;
};

// Starts `program` with an empty argv; `first` comes first in its environment, where a program
// that writes past its argv would overwrite it.
Started StartWithoutArguments(const std::string& program, const std::string& first) {
    std::vector<std::string> environment = {first, "LD_PRELOAD=" EMPTY_ARGV_PATH};
    std::string sanitizer = "verify_asan_link_order=0"; // the preload comes before the runtime
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("ASAN_OPTIONS=", 0) == 0)
            sanitizer = variable.substr(13) + ":" + sanitizer;
        else if (variable.rfind("LD_PRELOAD=", 0) != 0)
            environment.push_back(variable);
    }
    environment.push_back("ASAN_OPTIONS=" + sanitizer);
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr}; // the preload takes even this away

    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return {};
    Started started;
    started.pid = fork();
    if (started.pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        alarm(60);
        execve(path.c_str(), argv, envp.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    started.out = out[0];
    started.err = err[0];
    return started;
}

std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// The exit status, or -1 after a signal.
int StatusOf(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> parts;
    std::istringstream in(list);
    for (std::string part; std::getline(in, part, ':');)
        parts.push_back(part);
    return parts;
}

} // namespace

// A window program opens its window, with the trace the variable asks for, and closes on SIGTERM.
TEST(EmptyArgv, AWindowProgramStartsAndEndsAsUsual) {
    FakeDevices machine;
    for (const std::string& program : Split(WINDOW_PROGRAMS)) {
        const std::string name = std::filesystem::path(program).filename();
        SCOPED_TRACE(name);
        const std::string trace = machine.Path("/" + name + ".log");
        Started tool = StartWithoutArguments(program, "QIRA_TRACE=" + trace);
        ASSERT_GT(tool.pid, 0);
        bool started = false;
        for (int i = 0; i < 1000 && !started; ++i) {
            started = Read(trace).find(" -- " + name + " started ") != std::string::npos;
            if (!started)
                std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(started) << Read(trace);
        std::this_thread::sleep_for(500ms); // the window opens meanwhile
        EXPECT_EQ(waitpid(tool.pid, nullptr, WNOHANG), 0) << "ended by itself";
        kill(tool.pid, SIGTERM);
        EXPECT_EQ(StatusOf(tool.pid), 0);
        Drain(tool.out);
        Drain(tool.err);
    }
}

TEST(EmptyArgv, ComportsListsThePortsAsWithNoArguments) {
    FakeDevices machine;
    machine.WriteUserPorts("COM2=/dev/ttyS7\n");
    Started comports = StartWithoutArguments(COMPORTS_PATH, "COM2=/dev/ttyS9");
    const std::string err = Drain(comports.err);
    const std::string out = Drain(comports.out);
    EXPECT_EQ(StatusOf(comports.pid), 0) << err;
    EXPECT_NE(out.find("COM2  /dev/ttyS9  -  not present  (variable COM2)"), std::string::npos)
        << out;
}

TEST(EmptyArgv, MountsimRefusesWithItsUsage) {
    Started sim = StartWithoutArguments(MOUNTSIM_PATH, "QIRA_UNUSED=1");
    const std::string err = Drain(sim.err);
    Drain(sim.out);
    EXPECT_EQ(StatusOf(sim.pid), 2) << err;
    EXPECT_EQ(err, "mountsim: choose the line: --pty or --tcp PORT\nTry 'mountsim --help'.\n");
}
