// comports: shows which device each COM port of the tools stands for, and pins or unpins a COM
// number in the user's ports file. Runs no window; the rules it shows are PortMap's.
#include "platform/serial/PortDevices.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kOffered = 4; // the tools offer COM1 to COM4

const char kHelp[] = R"(NAME
    comports - show and pin the devices behind COM1 to COM4 of the QIRA mount tools

SYNOPSIS
    comports
    comports set COMn PATH
    comports unset COMn
    comports --help

DESCRIPTION
    The tools (mountconsole, ratetable, gearplay, catalogtool, sitesetup, termshell) offer the
    ports COM1 to COM4. COMn stands for the first of:
      1. the environment variable COMn: a device path, or tcp:HOST:PORT for a serial server;
      2. a line COMn=PATH in the user's ports file, then in the system's ports file;
      3. the automatic number: built-in ports with a UART (a /dev/ttyS* whose driver reports a
         port type) take COM1, COM2, ... in order; each USB or ACM adapter, known by its name
         in /dev/serial/by-id, gets the lowest free number the first time it is seen and keeps
         it, also while it is unplugged; a second adapter takes the next free number.

    Without arguments, comports lists COM1 to COM4: the device, the adapter's by-id name, whether
    it is present and, when it cannot be opened, why ("not present", "in use", "no permission:
    join group G"; join with "sudo usermod -aG G $USER" and log in again), and where the choice
    comes from. Adapters present that no COM number reaches are listed after them. Listing is
    also "seeing": an adapter plugged in for the first time gets its number now.

COMMANDS
    set COMn PATH
        Pins COMn to PATH in the user's ports file, replacing any line for COMn there. PATH is
        absolute (a /dev/serial/by-id link stays right when the adapter moves to another USB
        socket) or tcp:HOST:PORT. Other lines and comments are kept.
    unset COMn
        Removes the lines for COMn from the user's ports file.
    -h, --help
        Shows this text.

FILES
    $XDG_CONFIG_HOME/qira-tools/ports (default ~/.config/qira-tools/ports)
        The user's ports file: lines COMn=PATH; blank lines and lines starting with # are
        ignored; a line that is neither is skipped with a warning.
    /etc/qira-tools/ports
        The system's ports file, same form, read after the user's.
    $XDG_STATE_HOME/qira-tools/com-numbers (default ~/.local/state/qira-tools/com-numbers)
        The automatic numbers given to adapters so far; written by the tools and comports.

EXIT STATUS
    0   done
    1   the ports file could not be written
    2   wrong usage

SEE ALSO
    mountconsole(1), ratetable(1), gearplay(1), catalogtool(1), sitesetup(1), termshell(1)
)";

int Usage() {
    std::fprintf(stderr, "usage: comports [set COMn PATH | unset COMn | --help]\n");
    return 2;
}

std::string SourceText(const PortChoice& choice, int number, const PortFiles& files) {
    switch (choice.source) {
    case PortSource::Environment:
        return "(variable COM" + std::to_string(number) + ")";
    case PortSource::UserFile:
        return "(" + files.user + ")";
    case PortSource::SystemFile:
        return "(" + files.system + ")";
    case PortSource::BuiltIn:
        return "(built-in)";
    case PortSource::Adapter:
        return "(automatic)";
    case PortSource::None:
        break;
    }
    return "";
}

void PrintChoice(int number, const PortChoice& choice, const PortFiles& files) {
    std::string line = "COM" + std::to_string(number) + "  ";
    if (choice.path.empty()) {
        line += "-  -  none: " + choice.reason;
    } else {
        const DeviceStatus status = CheckDevice(choice.path);
        const std::string why = StatusText(status);
        line += status.device + "  " + (choice.byId.empty() ? "-" : choice.byId) + "  " +
                (!why.empty()                             ? why
                 : status.state == DeviceState::Unchecked ? "not checked"
                                                          : "present") +
                "  " + SourceText(choice, number, files);
        if (number > kOffered)
            line += "  (beyond COM4: the tools do not offer it)";
    }
    std::printf("%s\n", line.c_str());
}

int List() {
    const PortMap map = CurrentPortMap();
    const PortFiles files = PortFilePaths();
    for (int number = 1; number <= kOffered; ++number)
        PrintChoice(number, map.Choice(number), files);
    for (const auto& [number, choice] : map.choices)
        if (number > kOffered && CheckDevice(choice.path).state != DeviceState::Missing)
            PrintChoice(number, choice, files);
    if (!map.unnumbered.empty()) {
        std::printf("Adapters present without a number (pin one: comports set COMn PATH):\n");
        for (const auto& path : map.unnumbered) {
            const std::string device = DeviceBehind(path);
            std::printf("  %s%s%s\n", path.c_str(), device == path ? "" : "  ",
                        device == path ? "" : device.c_str());
        }
    }
    return 0;
}

std::string ReadWhole(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        if (errno == ENOENT)
            return {};
        throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    }
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

// Writes the file so a tool reading it at the same moment sees the old text or the new one.
void WriteWhole(std::string path, const std::string& text) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) != nullptr)
        path = real; // a ports file that is a link (kept with other dotfiles) stays one
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mode_t mode = 0644;
    if (struct stat info{}; stat(path.c_str(), &info) == 0)
        mode = info.st_mode & 07777;
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    bool done = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    done = done && fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        close(fd);
    if (!done || rename(temporary.c_str(), path.c_str()) != 0) {
        const int why = done ? errno : error;
        unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(why));
    }
}

// The text with COMn's lines left out; `dropped` counts them.
std::string Without(const std::string& text, int number, int& dropped) {
    std::istringstream in(text);
    std::string kept, line;
    dropped = 0;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        const auto equals = line.find('=');
        if (start != std::string::npos && line[start] != '#' && equals != std::string::npos) {
            std::string key = line.substr(start, equals - start);
            key.erase(key.find_last_not_of(" \t") + 1);
            if (ComNumberOf(key) == number) {
                ++dropped;
                continue;
            }
        }
        kept += line + "\n";
    }
    return kept;
}

int Pin(int argc, char** argv) {
    const bool set = std::strcmp(argv[1], "set") == 0;
    if (argc != (set ? 4 : 3))
        return Usage();
    const int number = ComNumberOf(argv[2]);
    if (number < 1 || number > kOffered) {
        std::fprintf(stderr, "comports: %s: the tools offer COM1 to COM4\n", argv[2]);
        return 2;
    }
    const std::string file = PortFilePaths().user;
    const std::string name = "COM" + std::to_string(number);
    try {
        int dropped = 0;
        std::string text = Without(ReadWhole(file), number, dropped);
        if (set) {
            const std::string path = argv[3];
            if (!IsPortPath(path) || path.find('\n') != std::string::npos) {
                std::fprintf(stderr, "comports: %s: give an absolute path or tcp:HOST:PORT\n",
                             path.c_str());
                return 2;
            }
            if (path.rfind("tcp:", 0) != 0 && access(path.c_str(), F_OK) != 0)
                std::fprintf(stderr, "comports: note: %s is not there now\n", path.c_str());
            text += name + "=" + path + "\n";
            WriteWhole(file, text);
            std::printf("%s=%s  (%s)\n", name.c_str(), path.c_str(), file.c_str());
        } else if (dropped == 0) {
            std::printf("%s was not set in %s\n", name.c_str(), file.c_str());
        } else {
            WriteWhole(file, text);
            std::printf("%s unset  (%s)\n", name.c_str(), file.c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "comports: %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 1)
        return List();
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (command == "set" || command == "unset")
        return Pin(argc, argv);
    return Usage();
}
