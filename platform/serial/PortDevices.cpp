/*
 * Collects from the environment, the ports files and the device tree what the COM numbering needs,
 * and tells whether a device can be used and who holds it. CurrentPortMap maps without a lock
 * first; only when the records would change does RecordNumbers take the PortLock, gather and map
 * afresh, and replace the records file. CheckDevice goes from presence to permission to holder,
 * and OpenFailureText draws on the same checks to put an errno into words. Problems met while
 * mapping go to stderr through Warn, which remembers what it has said.
 */
#include "PortDevices.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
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
    // An unset, empty or relative HOME falls through to the user database, and at last to "/", so
    // the paths built on it do not depend on the working directory.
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
    // Kept for the life of the process, so a tool that maps the ports again and again prints a
    // given text once. Texts that differ in any character count as different warnings.
    static std::set<std::string> said;
    std::lock_guard lock(mutex);
    if (said.insert(text).second)
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
}

// A file's text; empty when it is missing. What cannot be read is warned about once.
std::string ReadText(const std::string& path) {
    std::string text, why;
    switch (ReadPortFile(path, text, why)) {
    case FileState::Cut:
        // The lines that fit are still returned and used; only the tail is lost.
        Warn(path + ": longer than " + std::to_string(kPortFileLimit / 1024) +
             " KiB; the rest is ignored");
        break;
    case FileState::Unusable:
        Warn(path + ": ignored: " + why);
        break;
    case FileState::Missing:
    case FileState::Whole:
        break;
    }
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
        // Tested before the multiplication, so number stays at or below 1000009. "ttyUSB12" gives
        // 12, while "ttyUSB1a" and a longer run of digits such as "ttyUSB12345678" give -1.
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
    // readdir promises no order, and sorting the numbers instead of the names puts ttyS2 before
    // ttyS10.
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
    // Asked with size 0, getgroups only returns the count. The effective group is tested apart
    // above because this list need not contain it.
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
    // Copied, because the record lies in storage that the library owns and may reuse in a later
    // lookup.
    const std::string name = user->pw_name;
    // The primary group stands in the user's own record and need not be repeated in the group's
    // member list.
    if (user->pw_gid == gid)
        return true;
    std::string groupFile, why;
    // Under a test root its group file decides alone, even when it is unusable and so reads as
    // empty; the machine's database is asked only when that file is missing.
    if (!DeviceRoot().empty() &&
        ReadPortFile(DeviceRoot() + "/etc/group", groupFile, why) != FileState::Missing) {
        std::istringstream lines(groupFile);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::istringstream parts(line);
            for (std::string field; std::getline(parts, field, ':');)
                fields.push_back(field);
            // A line such as "serial:x:20:user1,user2" gives four fields. With no members,
            // "serial:x:20:" gives three, since getline yields no field after the last colon, and
            // the line is rightly passed over.
            if (fields.size() == 4 && fields[2] == std::to_string(gid)) {
                std::istringstream members(fields[3]);
                for (std::string member; std::getline(members, member, ',');)
                    if (member == name)
                        return true;
            }
        }
        return false;
    }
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
    // The owner of the /proc directory stands for the process's user. The process may end between
    // these lookups; the text then simply has fewer parts.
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
    // The prefix is nine characters long, so "/dev/pts/7" leaves "7" and gives 7, while
    // "/dev/pts/ptmx" gives -1.
    return device.rfind("/dev/pts/", 0) == 0 ? NumberAfter(device.substr(9), "") : -1;
}

// A process other than this one that has `device` open, as "PROGRAM (PID n)". Only processes
// whose descriptors this user may look at are seen. The process that holds the master side of a
// pseudo-terminal is its far end (a simulator, a terminal window), not a competitor.
std::string HeldElsewhere(const std::string& device) {
    const std::string self = std::to_string(getpid());
    const int pty = PtyNumber(device);
    for (const auto& pid : Entries("/proc")) {
        // /proc also lists entries that are not processes, such as "meminfo"; only names made of
        // digits are looked into.
        if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string fds = "/proc/" + pid + "/fd";
        bool holds = false, farEnd = false;
        for (const auto& fd : Entries(fds)) {
            char target[PATH_MAX];
            const ssize_t n = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            const std::string link(target, static_cast<std::size_t>(n));
            // A descriptor's link names the file with its links already followed, so `device` must
            // be resolved too. CheckDevice and OpenFailureText do that through DeviceBehind.
            if (link == device)
                holds = true;
            else if (pty >= 0 && (link == "/dev/ptmx" || link == "/dev/pts/ptmx")) {
                // Masters share one ptmx name, so the number comes from the descriptor's fdinfo.
                // The line end in the text searched for keeps terminal 1 from matching terminal
                // 12.
                std::string info, why;
                ReadPortFile("/proc/" + pid + "/fdinfo/" + fd, info, why);
                farEnd = farEnd || info.find("tty-index:\t" + std::to_string(pty) + "\n") !=
                                       std::string::npos;
            }
        }
        // Decided after the last descriptor, since the master may be listed after the device
        // itself.
        if (holds && !farEnd)
            return HolderText(pid);
    }
    return "";
}

// The holder a live uucp lock file names, "" when there is none.
std::string LockFileHolder(const std::string& device) {
    std::string text, why;
    if (ReadPortFile(UucpLockFile(device), text, why) != FileState::Whole || text.empty())
        return "";
    long pid = 0;
    // Four bytes can be either form. "123\n" holds only digits and a line end and is read as text;
    // PID 1234 in binary contains zero bytes, which cannot be text here, and is copied as it
    // stands. Longer files are decimal, and strtol skips the blanks they are padded with.
    if (text.size() == 4 && text.find_first_not_of(" 0123456789\n") != std::string::npos) {
        std::int32_t binary = 0; // the old binary form
        std::memcpy(&binary, text.data(), sizeof binary);
        pid = binary;
    } else {
        pid = std::strtol(text.c_str(), nullptr, 10);
    }
    // Signal 0 delivers nothing and only asks whether the process exists; EPERM means that it does
    // but belongs to another user. Zero and negative numbers are ruled out first because kill
    // takes them for process groups. A lock of this process itself is no competitor.
    if (pid <= 0 || pid == getpid() || (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
        return ""; // a lock file left behind
    return HolderText(std::to_string(pid));
}

// Maps again under the lock and writes the records when they changed: another program may have
// recorded adapters since `map` was made, and two tools starting together must agree. Returns
// the map the records now hold; without the lock, `map` as it is.
PortMap RecordNumbers(PortMap map, const PortFiles& files) {
    MakeParentDirectories(files.records, 0700);
    // Once the lock could not be had, later looks (each tool tip) do not wait for it again.
    static bool gaveUp = false;
    PortLock lock(gaveUp ? 0 : 1000);
    // A bound of 0 still makes one attempt, and a success clears the flag, so the one-second wait
    // comes back once the lock is free again.
    gaveUp = !lock.Held();
    if (!lock.Held()) {
        Warn("adapter numbers not recorded: " + lock.Why() +
             "; going on with the numbers recorded so far");
        return map;
    }
    map = MapPorts(GatherPortInputs());
    std::string why;
    // The second mapping may find that another program has already recorded the same adapters;
    // nothing is written then. When writing fails, the new map is still returned and holds for
    // this call.
    if (map.recordsChanged && !ReplaceFile(files.records, map.records, 0600, why))
        Warn("cannot record adapter numbers in " + files.records + ": " + why);
    return map;
}

} // namespace

PortFiles PortFilePaths() {
    // Records and lock share a directory but are separate files: ReplaceFile renames a new file
    // over the records, and a lock on the old one would no longer keep out a program that opens
    // the new one.
    const std::string state = BaseDirectory("XDG_STATE_HOME", ".local/state") + "/qira-tools/";
    return {BaseDirectory("XDG_CONFIG_HOME", ".config") + "/qira-tools/ports",
            DeviceRoot() + "/etc/qira-tools/ports", state + "com-numbers", state + "lock"};
}

FileState ReadPortFile(const std::string& path, std::string& text, std::string& why) {
    text.clear();
    // O_NONBLOCK keeps the open from waiting for a FIFO's writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one. The type is checked on the descriptor afterwards, so the
    // file checked is the file read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return FileState::Missing;
        why = std::strerror(errno);
        return FileState::Unusable;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a regular file";
        close(fd);
        return FileState::Unusable;
    }
    text.resize(kPortFileLimit + 1);
    std::size_t got = 0;
    // Reads until the end or the buffer is full without asking for the size first, because files
    // under /proc report a size of 0 and a read may return less than was asked for.
    while (got < text.size()) {
        const ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            close(fd);
            text.clear();
            return FileState::Unusable;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (got <= kPortFileLimit) {
        text.resize(got);
        return FileState::Whole;
    }
    // With more than 65536 bytes, the text ends after the last line end among the first 65536, so
    // a setting or record is not taken from half a line.
    const auto lastEnd = text.rfind('\n', kPortFileLimit - 1);
    text.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    return FileState::Cut;
}

void MakeParentDirectories(const std::string& path, mode_t mode) {
    // For "/a/b/c" this makes "/a" and "/a/b" but not the last part. Results are ignored because
    // the directories mostly exist already; a real failure shows when the caller opens or writes
    // the file.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), mode);
}

// Writes a temporary file beside the target and renames it over the target, so a reader finds
// either the old text or the new one, not a mixture. On failure the target keeps its old text and
// `why` is set.
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode, std::string& why) {
    // Where the text goes: the file at the end of the links, there or not.
    std::string target = path;
    // Links are followed by hand because a rename onto a link would replace the link, and realpath
    // fails when the last target does not exist yet. readlink fails on anything but a link, which
    // ends the loop; the hop count stops links that lead in a circle.
    for (int hops = 0;; ++hops) {
        char next[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), next, sizeof next - 1);
        if (n < 0)
            break;
        if (hops == 40) {
            why = "too many links";
            return false;
        }
        const std::string link(next, static_cast<std::size_t>(n));
        // A relative link counts from the directory it lies in: "/a/b" pointing to "../c" becomes
        // "/a/../c".
        target = link[0] == '/' ? link : target.substr(0, target.rfind('/') + 1) + link;
    }
    // The minimum of 1 keeps the slash for a file directly under the root: "/x" gives "/" and not
    // an empty name.
    const std::string directory = target.substr(0, std::max<std::size_t>(target.rfind('/'), 1));
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        why = target == path ? "no directory " + directory
                             : "it is a link to " + target + ", whose directory is missing";
        return false;
    }
    if (stat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            why = target + " is not a regular file";
            return false;
        }
        // An existing file keeps its permissions; the caller's mode is for a new file only.
        mode = info.st_mode & 07777;
    }
    std::string temporary = target + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    bool done = fchmod(fd, mode) == 0;
    for (std::size_t put = 0; done && put < text.size();) {
        const ssize_t n = write(fd, text.data() + put, text.size() - put);
        if (n < 0 && errno == EINTR)
            continue;
        done = n > 0;
        put += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // The text must be on disk before the rename; otherwise a crash could leave the new name with
    // an empty or partial file.
    done = done && fsync(fd) == 0;
    int error = errno;
    // close stands on the left so that it runs even when an earlier step failed. errno is saved
    // before it, since close may overwrite the first failure's code.
    done = close(fd) == 0 && done;
    if (done && rename(temporary.c_str(), target.c_str()) != 0) {
        done = false;
        error = errno;
    }
    if (!done) {
        why = std::strerror(error);
        unlink(temporary.c_str());
    }
    return done;
}

PortLock::PortLock(int boundMs) {
    const std::string path = PortFilePaths().lock;
    MakeParentDirectories(path, 0700);
    // Opened for writing: NFS grants an exclusive lock only on a file open for writing.
    fd_ =
        open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        why_ = "cannot open " + path + ": " + std::strerror(errno);
        return;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    // The lock belongs to this open file, not to the process, so two PortLocks in one process shut
    // each other out as well. The deadline is looked at only after a failed attempt, and the
    // steady clock keeps a change of the system time from stretching the wait.
    while (fcntl(fd_, F_OFD_SETLK, &whole) != 0) {
        const int error = errno;
        if ((error != EAGAIN && error != EACCES && error != EINTR) ||
            std::chrono::steady_clock::now() >= until) {
            why_ = error == EAGAIN || error == EACCES
                       ? path + " is held by another program"
                       : "cannot lock " + path + ": " + std::strerror(error);
            close(fd_);
            fd_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

PortLock::~PortLock() {
    // Closing gives up the lock. The file is left in place: if it were removed, two programs could
    // each lock a different file under the same name.
    if (fd_ >= 0)
        close(fd_);
}

bool ForgetAdapter(int number, std::string& byId, std::string& why) {
    const PortFiles files = PortFilePaths();
    // Held from the read to the replacement, so that a record another program adds in between is
    // not overwritten.
    PortLock lock;
    if (!lock.Held()) {
        why = lock.Why();
        return false;
    }
    std::string records;
    switch (ReadPortFile(files.records, records, why)) {
    case FileState::Cut:
        // A cut text is good enough for reading but not here: writing it back would lose the
        // records beyond the limit.
        why = "longer than " + std::to_string(kPortFileLimit / 1024) + " KiB";
        [[fallthrough]];
    case FileState::Unusable:
        why = "cannot read " + files.records + ": " + why;
        return false;
    case FileState::Missing:
    case FileState::Whole:
        break;
    }
    const std::string kept = WithoutRecord(records, number, byId);
    // With no identifier from WithoutRecord the file is left untouched and the call still
    // succeeds; callers tell the cases apart by `byId`.
    if (byId.empty())
        return true;
    if (!ReplaceFile(files.records, kept, 0600, why)) {
        why = "cannot write " + files.records + ": " + why;
        return false;
    }
    return true;
}

std::string ByIdDirectory() {
    return DeviceRoot() + "/dev/serial/by-id";
}

PortInputs GatherPortInputs() {
    PortInputs in;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        // "COM3=" counts as not set, the same rule FindComPort follows.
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
    in.now = static_cast<long long>(std::time(nullptr));

    const std::string root = DeviceRoot();
    const std::string sysTty = root + "/sys/class/tty";
    for (int n : NumberedDevices(sysTty, "ttyS")) {
        const std::string name = "ttyS" + std::to_string(n);
        const std::string device = root + "/dev/" + name;
        // Stays 0 when the file is missing or holds no number, so such a port is left out like one
        // that reports 0.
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
            // Compared by resolved path, so an adapter already listed by its by-id name does not
            // appear a second time under its device name.
            if (named.count(RealPath(device)) == 0)
                in.unnamed.push_back(device);
        }
    return in;
}

PortMap CurrentPortMap() {
    PortMap map = MapPorts(GatherPortInputs());
    for (const auto& warning : map.warnings)
        Warn(warning);
    // When the records already fit, neither the lock nor a write is needed. Notes are printed
    // afterwards because recording may have replaced the map.
    if (map.recordsChanged)
        map = RecordNumbers(std::move(map), PortFilePaths());
    for (const auto& note : map.notes)
        Warn("note: " + note);
    return map;
}

PortChoice FindComPort(int number) {
    const std::string variable = "COM" + std::to_string(number);
    // A variable that is set and not empty decides alone: no ports file is read, and no lock is
    // taken.
    if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') {
        PortChoice choice{value, PortSource::Environment, "", ""};
        const std::string byId = ByIdDirectory() + "/";
        if (choice.path.rfind(byId, 0) == 0)
            choice.byId = choice.path.substr(byId.size());
        return choice;
    }
    return CurrentPortMap().Choice(number);
}

std::string UucpLockFile(const std::string& device) {
    return DeviceRoot() + "/run/lock/LCK.." + device.substr(device.rfind('/') + 1);
}

std::string DeviceHolder(const std::string& device) {
    // Open descriptors are asked first as the direct evidence. The lock file helps where another
    // user's descriptors cannot be looked at but the program left its PID.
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
    // A network address has no device file to look at, so nothing beyond `device` is filled in.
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
        // Both bits are required: mode 0660 leads to naming the group, 0640 does not, since
        // joining would still not allow writing.
        if ((info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) && owner != nullptr &&
            !InGroup(info.st_gid)) {
            status.group = owner->gr_name;
            status.joined = MemberOfGroup(info.st_gid);
        }
        return status;
    }
    status.holder = DeviceHolder(status.device);
    // True for this moment only; another program may open the device before the caller does, so
    // the open itself can still fail with EBUSY.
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

std::string OpenFailureText(const std::string& path, int error) {
    // The code comes in as an argument because the lookups below change errno themselves.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return "not present";
    case EBUSY: {
        const std::string holder = DeviceHolder(DeviceBehind(path));
        return "in use by " + (holder.empty() ? std::string("another program") : holder);
    }
    case EACCES:
    case EPERM: {
        // The device is looked at again after the failed open, so its state may have changed or
        // the refusal may have another cause; the plain text covers both.
        const DeviceStatus status = CheckDevice(path);
        return status.state == DeviceState::NoPermission ? StatusText(status) : "no permission";
    }
    case ENOTTY:
        return "not a serial line";
    default:
        return std::strerror(error);
    }
}
