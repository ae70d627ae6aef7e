/*
 * Builds a throwaway device tree for tests and starts child processes that hold a device or a
 * lock. FakeDevices points the process's environment at its temporary root and later restores it,
 * so code reading those variables must run while the object lives. The files are plain text files
 * and links below that root. The child helpers each use a pipe to learn when the child is ready,
 * and the child then stays until it is killed and reaped.
 */
#include "FakeDevices.h"

#include "platform/portnames/PortNumbers.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

FakeDevices::FakeDevices() {
    std::string pattern = (fs::temp_directory_path() / "fake-devices-XXXXXX").string();
    // mkdtemp writes the name it chose into `pattern` itself, so root_ is taken from it only
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary directory");
    root_ = pattern;
    // Readable by everyone, so a test may look at it as another user.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    for (const char* directory :
         {"/dev/serial/by-id", "/sys/class/tty", "/etc", "/config", "/state"})
        fs::create_directories(root_ + directory);

    const std::map<std::string, std::optional<std::string>> wanted = {
        {"QIRA_TEST_DEVICE_ROOT", root_},
        {"XDG_CONFIG_HOME", root_ + "/config"},
        {"XDG_STATE_HOME", root_ + "/state"},
        {"COM1", std::nullopt},
        {"COM2", std::nullopt},
        {"COM3", std::nullopt},
        {"COM4", std::nullopt},
    };
    for (const auto& [name, value] : wanted) {
        const char* old = std::getenv(name.c_str());
        // An unset variable is kept as nullopt, apart from one set to "", so that the destructor
        // unsets it again instead of leaving it empty.
        saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

FakeDevices::~FakeDevices() {
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // With an error code remove_all reports a failure without throwing a filesystem error out of
    // the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void FakeDevices::AddBuiltIn(int n, int type) {
    const std::string name = "ttyS" + std::to_string(n);
    WriteText(root_ + "/sys/class/tty/" + name + "/type", std::to_string(type) + "\n");
    WriteText(root_ + "/dev/" + name, "");
}

void FakeDevices::Plug(const std::string& byId, const std::string& device) {
    const fs::path link = root_ + "/dev/serial/by-id/" + byId;
    std::error_code ignored;
    // create_symlink fails on a name already taken, so the old link goes first; plugging the same
    // `byId` again thus moves it to the new device.
    fs::remove(link, ignored);
    fs::create_symlink(device, link);
}

void FakeDevices::Unplug(const std::string& byId) {
    fs::remove(root_ + "/dev/serial/by-id/" + byId);
}

void FakeDevices::AddFile(const std::string& name, const std::string& text) {
    WriteText(root_ + name, text);
}

std::string FakeDevices::UserPortsFile() const {
    return root_ + "/config/qira-tools/ports";
}

void FakeDevices::WriteUserPorts(const std::string& text) const {
    WriteText(UserPortsFile(), text);
}

std::string FakeDevices::ReadUserPorts() const {
    return ReadFileText(UserPortsFile());
}

std::string FakeDevices::RecordsFile() const {
    return root_ + "/state/qira-tools/com-numbers";
}

pid_t Sleeper(const std::string& input) {
    // Closed in the child by exec: once read gives nothing, the program runs.
    int running[2];
    if (pipe2(running, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        if (!input.empty()) {
            const int fd = open(input.c_str(), O_RDWR | O_NOCTTY);
            // The program is to find the device as its standard input, which dup2 leaves open
            // across exec.
            if (fd < 0 || dup2(fd, 0) != 0)
                _exit(126);
        }
        execlp("sleep", "sleep", "600", nullptr);
        _exit(127);
    }
    // The parent's own write end has to go, or the read below would never come to the end of the
    // pipe.
    close(running[1]);
    char byte = 0;
    while (read(running[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(running[0]);
    if (pid < 0)
        throw std::runtime_error("cannot start sleep");
    return pid;
}

void StopSleeper(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

HoldingProcess::HoldingProcess(const std::function<bool()>& hold) {
    int ready[2];
    if (pipe(ready) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        // `hold` runs in the child, so what it gets belongs to that process and not to the test.
        const char got = hold() ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = write(ready[1], &got, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char got = 'n';
    // A child that dies before answering closes the pipe, read returns 0 and ready_ stays false.
    ready_ = pid_ > 0 && read(ready[0], &got, 1) == 1 && got == 'y';
    close(ready[0]);
}

HoldingProcess::~HoldingProcess() {
    // The check matters after a failed fork: kill with -1 would signal every process this user may
    // signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// The lock lives on in the child until it is killed.
HeldPortLock::HeldPortLock()
    : HoldingProcess([] {
          // Static, so the lock outlasts the lambda's return.
          static std::optional<PortLock> lock;
          lock.emplace(0);
          return lock->Held();
      }) {}
