#include "DeviceState.h"

#include "LineForms.h"
#include "MachineFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <limits>
#include <mutex>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool InGroup(gid_t group) {
    if (getegid() == group)
        return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0 && getgroups(count, groups.data()) == count)
        return std::find(groups.begin(), groups.end(), group) != groups.end();
    return false;
}

// Whether the user is a member of the group in the group database, whatever this login session
// got when it started.
bool MemberOfGroup(gid_t gid) {
    const passwd* user = getpwuid(geteuid());
    if (user == nullptr)
        return false;
    const std::string name = user->pw_name;
    if (user->pw_gid == gid)
        return true;
    std::string groupFile, why;
    if (!DeviceRoot().empty() &&
        ReadPortFile(DeviceRoot() + "/etc/group", groupFile, why) != FileState::Missing)
        return GroupListsMember(groupFile, gid, name);
    if (const group* entry = getgrgid(gid); entry != nullptr)
        for (char** member = entry->gr_mem; member != nullptr && *member != nullptr; ++member)
            if (name == *member)
                return true;
    return false;
}

// The first line of a small file under /proc, "" when it cannot be read.
std::string ProcText(const std::string& path) {
    std::string text, why;
    ReadPortFile(path, text, why);
    return text.substr(0, text.find('\n'));
}

// "PROGRAM (PID n)", with the user when it is another's and can be seen.
std::string HolderText(const std::string& pid) {
    const std::string program = ProcText("/proc/" + pid + "/comm");
    std::string user;
    struct stat info {};
    if (stat(("/proc/" + pid).c_str(), &info) == 0 && info.st_uid != geteuid()) {
        const passwd* owner = getpwuid(info.st_uid);
        user = owner != nullptr ? owner->pw_name : std::to_string(info.st_uid);
    }
    if (program.empty())
        return "PID " + pid + (user.empty() ? "" : " (user " + user + ")");
    return program + " (PID " + pid + (user.empty() ? "" : ", user " + user) + ")";
}

// The pseudo-terminal number of /dev/pts/N, or -1.
int PtyNumber(const std::string& device) {
    return device.rfind("/dev/pts/", 0) == 0 ? NumberAfter(device.substr(9), "") : -1;
}

// The processes CountAsThisProgram named, as /proc names them.
struct OwnProcesses {
    std::mutex mutex;
    std::vector<std::string> pids;
};

OwnProcesses& ownProcesses() {
    static OwnProcesses own;
    return own;
}

bool ThisProgram(const std::string& pid) {
    if (pid == std::to_string(getpid()))
        return true;
    OwnProcesses& own = ownProcesses();
    std::lock_guard lock(own.mutex);
    return std::find(own.pids.begin(), own.pids.end(), pid) != own.pids.end();
}

// A process other than this program that has `device` open, as "PROGRAM (PID n)". Only processes
// whose descriptors this user may look at are seen. The process that holds the master side of a
// pseudo-terminal is its far end (a simulator, a terminal window), not a competitor.
std::string HeldElsewhere(const std::string& device) {
    const int pty = PtyNumber(device);
    for (const auto& pid : DirectoryEntries("/proc")) {
        if (pid.find_first_not_of("0123456789") != std::string::npos || ThisProgram(pid))
            continue;
        const std::string fds = "/proc/" + pid + "/fd";
        bool holds = false, farEnd = false;
        for (const auto& fd : DirectoryEntries(fds)) {
            char target[PATH_MAX];
            const ssize_t n = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            const std::string link(target, static_cast<std::size_t>(n));
            if (link == device)
                holds = true;
            else if (pty >= 0 && (link == "/dev/ptmx" || link == "/dev/pts/ptmx")) {
                std::string info, why;
                ReadPortFile("/proc/" + pid + "/fdinfo/" + fd, info, why);
                farEnd = farEnd || info.find("tty-index:\t" + std::to_string(pty) + "\n") !=
                                       std::string::npos;
            }
        }
        if (holds && !farEnd)
            return HolderText(pid);
    }
    return "";
}

// The holder a live uucp lock file names, "" when there is none.
std::string LockFileHolder(const std::string& device) {
    std::string text, why;
    if (ReadPortFile(UucpLockFile(device), text, why) != FileState::Whole)
        return "";
    const pid_t pid = PidOfLockText(text);
    if (pid <= 0 || pid == getpid() || (kill(pid, 0) != 0 && errno != EPERM))
        return ""; // a lock file left behind
    return HolderText(std::to_string(pid));
}

} // namespace

pid_t PidOfLockText(const std::string& text) {
    long long pid = 0;
    if (text.size() == 4 && text.find_first_not_of(" 0123456789\n") != std::string::npos) {
        std::int32_t binary = 0; // the old binary form
        std::memcpy(&binary, text.data(), sizeof binary);
        pid = binary;
    } else {
        pid = std::strtoll(text.c_str(), nullptr, 10);
    }
    // A number beyond pid_t's range names no process; cut down to it, it would name another.
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(pid) : 0;
}

bool GroupListsMember(const std::string& groupFile, gid_t gid, const std::string& user) {
    std::istringstream lines(groupFile);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ':');)
            fields.push_back(field);
        if (fields.size() == 4 && fields[2] == std::to_string(gid)) {
            std::istringstream members(fields[3]);
            for (std::string member; std::getline(members, member, ',');)
                if (member == user)
                    return true;
        }
    }
    return false;
}

std::string UucpLockFile(const std::string& device) {
    return DeviceRoot() + "/run/lock/LCK.." + device.substr(device.rfind('/') + 1);
}

void CountAsThisProgram(pid_t pid) {
    OwnProcesses& own = ownProcesses();
    std::lock_guard lock(own.mutex);
    own.pids.push_back(std::to_string(pid));
}

void NoLongerThisProgram(pid_t pid) {
    OwnProcesses& own = ownProcesses();
    std::lock_guard lock(own.mutex);
    std::erase(own.pids, std::to_string(pid));
}

std::string DeviceHolder(const std::string& device) {
    std::string holder = HeldElsewhere(device);
    return holder.empty() ? LockFileHolder(device) : holder;
}

std::string DeviceBehind(const std::string& path) {
    std::string real = RealPath(path);
    return real.empty() ? path : real;
}

DeviceStatus CheckDevice(const std::string& path) {
    DeviceStatus status;
    status.device = path;
    if (!FormOf(path).device)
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
            !InGroup(info.st_gid)) {
            status.group = owner->gr_name;
            status.joined = MemberOfGroup(info.st_gid);
        }
        return status;
    }
    status.holder = DeviceHolder(status.device);
    status.state = status.holder.empty() ? DeviceState::Ready : DeviceState::InUse;
    return status;
}

std::string StatusText(const DeviceStatus& status) {
    switch (status.state) {
    case DeviceState::Missing:
        return "not present";
    case DeviceState::NoPermission:
        if (status.group.empty())
            return "no permission";
        return status.joined
                   ? "no permission: you are in group " + status.group + ", log out and in again"
                   : "no permission: join group " + status.group;
    case DeviceState::InUse:
        return status.holder.empty() ? "in use" : "in use by " + status.holder;
    case DeviceState::Ready:
    case DeviceState::Unchecked:
        break;
    }
    return "";
}
