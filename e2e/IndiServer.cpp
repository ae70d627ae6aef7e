/*
 * Runs an INDI server as a child process and talks to it through short-lived command-line clients.
 * The constructor launches it on a fresh port and polls with a client until the driver answers;
 * each later query or setting is one more client run to its end, whose exit status or output is
 * the result. The port and process id set at launch are the state these calls share, and a process
 * id of -1 means there is nothing to stop.
 */
#include "IndiServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Each of the INDI clients gives up after this many seconds of silence.
const std::string clientPatience = "10";

// The pointers lead into the strings' own buffers, so the vector must outlive the spawn call and
// stay unchanged until then. The closing null is how the new program finds the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A port nobody listens on now. Another test may take it before the server does; the start
// then fails and is tried again on another.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the port is 0: bind then lets the kernel pick a free one, and getsockname reads
    // back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The text is taken before close, which may overwrite errno.
        const std::string why = std::strerror(errno);
        if (fd >= 0)
            close(fd);
        throw std::runtime_error("no free port: " + why);
    }
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace

// Collects standard output through a pipe and leaves standard error as the caller's. Throws if the
// program cannot be started; a program that runs and fails is told by its status.
RunResult RunProgram(const std::vector<std::string>& args) {
    int out[2];
    // Both ends close by themselves in the new program; the copy that dup2 puts on its standard
    // output stays open.
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    std::vector<std::string> texts = args;
    std::vector<char*> argv = pointersTo(texts);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this end stayed open here, the read loop would never see the end of the output.
    close(out[1]);
    RunResult result;
    if (error != 0) {
        close(out[0]);
        throw std::runtime_error("cannot run " + args[0] + ": " + std::strerror(error));
    }
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(out[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(count));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal gets 128 plus its number, as in a shell: SIGTERM (15) gives 143,
    // so it never looks like success.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Each of up to five attempts takes a new port. Stop also follows the last failed one, as no
// destructor runs when a constructor throws.
IndiServer::IndiServer(const std::string& driver, const std::string& home) : home_(home) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (Launch(driver))
            return;
        Stop();
    }
    throw std::runtime_error("indiserver with " + driver + " did not start:\n" + Log());
}

IndiServer::~IndiServer() {
    Stop();
}

bool IndiServer::Launch(const std::string& driver) {
    port_ = freePort();
    // Its local socket defaults to one name for the whole machine: give it one of this test's.
    std::vector<std::string> args = {
        "indiserver", "-p", std::to_string(port_), "-u", home_ + "/indiserver.socket", driver};
    std::vector<char*> argv = pointersTo(args);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // The inherited HOME is left out so that the one added below is the only entry of that
        // name.
        if (std::strncmp(*entry, "HOME=", 5) != 0)
            environment.push_back(*entry);
    }
    environment.push_back("HOME=" + home_);
    std::vector<char*> envp = pointersTo(environment);

    const std::string log = home_ + "/indiserver.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Appending keeps the messages of earlier attempts for the exception's text.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // A group of its own, so that stopping it stops the driver it started too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the server's own process id, which is what lets Stop
    // signal -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
    const int error =
        posix_spawnp(&pid_, "indiserver", &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        pid_ = -1;
        throw std::runtime_error(std::string("cannot run indiserver (is indi-bin installed? "
                                             "./setup installs it): ") +
                                 std::strerror(error));
    }

    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        // Without blocking, this also reaps a server that has ended. Its id may then be reused, so
        // pid_ is cleared before Stop can signal it.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1; // it ended: most likely the port was taken after all
            return false;
        }
        // The driver has defined its properties once its connection switch shows.
        const RunResult probe = RunProgram(
            {"indi_getprop", "-p", std::to_string(port_), "-t", "2", "*.CONNECTION.CONNECT"});
        if (probe.status == 0)
            return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

void IndiServer::Stop() {
    // With pid_ at -1, the kill below would go to process 1.
    if (pid_ <= 0)
        return;
    kill(-pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + 10s;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    // Signal 0 only tests whether the process exists. A server that outlasted the ten seconds is
    // killed with its group, then reaped.
    if (kill(pid_, 0) == 0) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

std::string IndiServer::Get(const std::string& element) const {
    const RunResult result = RunProgram(
        {"indi_getprop", "-1", "-p", std::to_string(port_), "-t", clientPatience, element});
    std::string value = result.status == 0 ? result.output : std::string();
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

// NaN compares false with everything, so a missing value cannot pass for a match in a test's range
// check.
double IndiServer::Number(const std::string& element) const {
    const std::string text = Get(element);
    try {
        return text.empty() ? NAN : std::stod(text);
    } catch (const std::exception&) {
        return NAN;
    }
}

bool IndiServer::Set(const std::string& spec) const {
    return RunProgram({"indi_setprop", "-p", std::to_string(port_), "-t", clientPatience, spec})
               .status == 0;
}

// Here the caller's limit replaces the usual patience, as the awaited state may take far longer
// than one answer.
bool IndiServer::WaitFor(const std::string& expression, int seconds) const {
    return RunProgram({"indi_eval", "-p", std::to_string(port_), "-w", "-t",
                       std::to_string(seconds), expression})
               .status == 0;
}

std::string IndiServer::Log() const {
    std::ifstream file(home_ + "/indiserver.log", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
