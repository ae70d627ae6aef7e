/*
 * Runs the simulator as a child process with its standard output on a pipe and a fresh temporary
 * directory for its files. FirstLine() must come before Output(), since both consume the same
 * pipe. ExitStatus() reaps the child and clears the pid, which tells the destructor that nothing
 * is left to kill. Signal() and CpuTicks() use that pid, so call them only before ExitStatus() has
 * returned a status.
 */
#include "SimProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr auto kPatience = std::chrono::seconds(10);

} // namespace

SimProcess::SimProcess(const std::string& program, std::vector<std::string> args,
                       bool captureErrors) {
    std::string pattern = (std::filesystem::temp_directory_path() / "mountsim-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    stateDir_ = pattern;

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    // The default file goes away with the temporary directory; a test that names its own can keep
    // the state across several runs.
    if (std::find(args.begin(), args.end(), "--state") == args.end()) {
        args.push_back("--state");
        args.push_back(stateDir_ + "/state");
    }
    args.insert(args.begin(), program);
    // These pointers lead into the strings of args, so args must not change from here on.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Built before fork(): in the child of a threaded process, allocating memory could deadlock.
    const std::string errors = ErrorsPath();
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // A test that dies (a sanitizer stops it) must not leave the simulator behind: it would
        // hold the test runner's output open, and the runner would wait for it for good.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl() took effect, the death signal would not come; a
        // changed parent id reveals that.
        if (getppid() != parent)
            _exit(127);
        // The copy made by dup2() does not inherit close-on-exec, so it survives execve() while
        // the original pipe ends close.
        dup2(out[1], STDOUT_FILENO);
        if (captureErrors) {
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, STDERR_FILENO) < 0)
                _exit(127);
        }
        execve(program.c_str(), argv.data(), environ);
        _exit(127);
    }
    // Saves errno before close() can change it. The parent must give up its write end, or reads
    // would not see end of file after the child exits.
    const int error = pid_ < 0 ? errno : 0;
    close(out[1]);
    stdout_ = out[0];
    if (error != 0) {
        close(stdout_);
        std::filesystem::remove_all(stateDir_);
        throw std::runtime_error("cannot start " + program);
    }
}

SimProcess::~SimProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(stdout_);
    std::error_code ignored;
    std::filesystem::remove_all(stateDir_, ignored);
}

std::string SimProcess::FirstLine() {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    std::string line;
    char c;
    while (std::chrono::steady_clock::now() < until) {
        // Short waits of 100 ms let the deadline be checked while the child is silent. Reading one
        // byte at a time leaves everything after the newline for Output().
        pollfd p{stdout_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        if (read(stdout_, &c, 1) != 1)
            break;
        if (c == '\n')
            return line;
        line.push_back(c);
    }
    return {};
}

std::string SimProcess::Output() {
    std::string text;
    char buffer[4096];
    pollfd p{stdout_, POLLIN, 0};
    // A zero timeout takes only what is already in the pipe. Once the child is gone and the pipe
    // is drained, POLLIN is no longer set and the loop ends.
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        ssize_t n = read(stdout_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::string SimProcess::ErrorsPath() const {
    return stateDir_ + "/stderr";
}

std::string SimProcess::ErrorOutput() const {
    std::ifstream file(ErrorsPath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void SimProcess::Signal(int number) const {
    kill(pid_, number);
}

int SimProcess::ExitStatus() {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // Death by a signal is reported as shells do it: SIGKILL, number 9, gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

long SimProcess::CpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the program name in parentheses and may itself contain spaces or
    // parentheses, so counting starts after the last ')' and the space behind it, at field 3.
    // Fields 14 and 15 are user and system time.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0;
    long system = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            user = std::stol(field);
        else if (index == 15)
            system = std::stol(field);
    }
    return user + system;
}
