#include "PortDevices.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

std::string DeviceRoot() {
    const char* root = std::getenv("QIRA_TEST_DEVICE_ROOT");
    return root != nullptr ? root : "";
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return home;
    if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return "/";
}

// An XDG base directory: the variable when it holds an absolute path, else the default.
std::string BaseDirectory(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/')
        return value;
    return HomeDirectory() + "/" + fallback;
}

void Warn(const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard lock(mutex);
    if (said.insert(text).second)
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
}

// A file's text; empty when it does not exist. Any other failure to read it is warned about.
std::string ReadText(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            Warn("cannot read " + path + ": " + std::strerror(errno));
        return text;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    if (n < 0)
        Warn("cannot read " + path + ": " + std::strerror(errno));
    close(fd);
    return text;
}

std::vector<std::string> Entries(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// The number after `prefix` in a name like "ttyUSB12", or -1.
int NumberAfter(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int number = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || number > 100000)
            return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// Devices named prefix<N> in `directory`, in the order of N.
std::vector<int> NumberedDevices(const std::string& directory, const std::string& prefix) {
    std::vector<int> numbers;
    for (const auto& name : Entries(directory))
        if (int n = NumberAfter(name, prefix); n >= 0)
            numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

bool InGroup(gid_t group) {
    if (getegid() == group)
        return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0 && getgroups(count, groups.data()) == count)
        return std::find(groups.begin(), groups.end(), group) != groups.end();
    return false;
}

// Whether a process other than this one has `device` open. Only processes whose descriptors this
// user may look at are seen, so "no" means "none seen".
bool HeldElsewhere(const std::string& device) {
    const std::string self = std::to_string(getpid());
    for (const auto& pid : Entries("/proc")) {
        if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string fds = "/proc/" + pid + "/fd";
        for (const auto& fd : Entries(fds)) {
            char target[PATH_MAX];
            const ssize_t n = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
            if (n > 0 &&
                device.compare(0, std::string::npos, target, static_cast<std::size_t>(n)) == 0)
                return true;
        }
    }
    return false;
}

// Writes `text` to `path` so that a reader sees the old file or the new one, never a part.
bool WriteWhole(const std::string& path, const std::string& text, std::string& why) {
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    written = fsync(fd) == 0 && written;
    const int error = errno;
    close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        why = std::strerror(written ? errno : error);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Makes each missing directory of `path`'s parent, private to the user as XDG asks.
void MakeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
}

// Maps again under a lock on the records' directory and writes the records when they changed:
// another program may have recorded adapters since `map` was made, and two tools starting
// together must agree. Returns the map the records now hold.
PortMap RecordNumbers(PortMap map, const std::string& path) {
    MakeParents(path);
    const std::string directory = path.substr(0, path.rfind('/'));
    std::string why;
    const int lock = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        why = std::strerror(errno);
    } else {
        map = MapPorts(GatherPortInputs());
        if (map.recordsChanged)
            WriteWhole(path, map.records, why);
    }
    if (lock >= 0)
        close(lock);
    if (!why.empty())
        Warn("cannot record adapter numbers in " + path + ": " + why);
    return map;
}

} // namespace

PortFiles PortFilePaths() {
    return {BaseDirectory("XDG_CONFIG_HOME", ".config") + "/qira-tools/ports",
            DeviceRoot() + "/etc/qira-tools/ports",
            BaseDirectory("XDG_STATE_HOME", ".local/state") + "/qira-tools/com-numbers"};
}

std::string ByIdDirectory() {
    return DeviceRoot() + "/dev/serial/by-id";
}

PortInputs GatherPortInputs() {
    PortInputs in;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals == std::string::npos || equals + 1 == text.size())
            continue;
        if (int number = ComNumberOf(text.substr(0, equals));
            number != 0 && text.compare(0, 3, "COM") == 0)
            in.environment[number] = text.substr(equals + 1);
    }
    const PortFiles files = PortFilePaths();
    in.userFileName = files.user;
    in.userFile = ReadText(files.user);
    in.systemFileName = files.system;
    in.systemFile = ReadText(files.system);
    in.recordsName = files.records;
    in.records = ReadText(files.records);
    in.byIdDirectory = ByIdDirectory();

    const std::string root = DeviceRoot();
    const std::string sysTty = root + "/sys/class/tty";
    for (int n : NumberedDevices(sysTty, "ttyS")) {
        const std::string name = "ttyS" + std::to_string(n);
        const std::string device = root + "/dev/" + name;
        int type = 0;
        std::istringstream(ReadText(sysTty + "/" + name + "/type")) >> type;
        if (type != 0 && access(device.c_str(), F_OK) == 0)
            in.builtIn.push_back(device);
    }

    std::set<std::string> named;
    for (const auto& byId : Entries(in.byIdDirectory)) {
        const std::string device = RealPath(in.byIdDirectory + "/" + byId);
        if (device.empty())
            continue; // a link left behind by a device that is gone
        in.adapters.push_back({byId, device});
        named.insert(device);
    }
    for (const char* prefix : {"ttyUSB", "ttyACM"})
        for (int n : NumberedDevices(root + "/dev", prefix)) {
            const std::string device = root + "/dev/" + prefix + std::to_string(n);
            if (named.count(RealPath(device)) == 0)
                in.unnamed.push_back(device);
        }
    return in;
}

PortMap CurrentPortMap() {
    PortMap map = MapPorts(GatherPortInputs());
    for (const auto& warning : map.warnings)
        Warn(warning);
    if (map.recordsChanged)
        map = RecordNumbers(std::move(map), PortFilePaths().records);
    return map;
}

PortChoice FindComPort(int number) {
    const std::string variable = "COM" + std::to_string(number);
    if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') {
        PortChoice choice{value, PortSource::Environment, "", ""};
        const std::string byId = ByIdDirectory() + "/";
        if (choice.path.rfind(byId, 0) == 0)
            choice.byId = choice.path.substr(byId.size());
        return choice;
    }
    return CurrentPortMap().Choice(number);
}

std::string DeviceBehind(const std::string& path) {
    std::string real = RealPath(path);
    return real.empty() ? path : real;
}

DeviceStatus CheckDevice(const std::string& path) {
    DeviceStatus status;
    status.device = path;
    if (path.rfind("tcp:", 0) == 0)
        return status;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        status.state = DeviceState::Missing;
        return status;
    }
    status.device = DeviceBehind(path);
    if (access(path.c_str(), R_OK | W_OK) != 0) {
        status.state = DeviceState::NoPermission;
        // Naming the group helps only when the group may read and write and the user is not in
        // it yet (or joined it but has not logged in again, which looks the same from here).
        const group* owner = getgrgid(info.st_gid);
        if ((info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) && owner != nullptr &&
            !InGroup(info.st_gid))
            status.group = owner->gr_name;
        return status;
    }
    status.state = HeldElsewhere(status.device) ? DeviceState::InUse : DeviceState::Ready;
    return status;
}

std::string StatusText(const DeviceStatus& status) {
    switch (status.state) {
    case DeviceState::Missing:
        return "not present";
    case DeviceState::NoPermission:
        return status.group.empty() ? "no permission" : "no permission: join group " + status.group;
    case DeviceState::InUse:
        return "in use";
    case DeviceState::Ready:
    case DeviceState::Unchecked:
        break;
    }
    return "";
}

std::string OpenFailureText(const std::string& path, int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return "not present";
    case EBUSY:
        return "in use by another program";
    case EACCES:
    case EPERM: {
        const DeviceStatus status = CheckDevice(path);
        return status.state == DeviceState::NoPermission ? StatusText(status) : "no permission";
    }
    case ENOTTY:
        return "not a serial line";
    default:
        return std::strerror(error);
    }
}
