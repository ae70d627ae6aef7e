/*
 * Answers what device a COM number stands for by collecting environment variables, ports files,
 * recorded numbers and present serial devices into one PortInputs and handing that to MapPorts. A
 * lookup first tries the COMn variable and otherwise maps everything afresh, so plugging and
 * unplugging show up on the next call. Only when the mapping reports changed records is the lock
 * taken, the mapping repeated and the records file replaced. Forgetting an adapter edits the same
 * file under the same lock. Warnings go through one process-wide set, which keeps repeated lookups
 * quiet.
 */
#include "PortNumbers.h"

#include "platform/core/StandardError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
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

// A HOME that is unset, empty or relative is passed over for the password database, so that a path
// built on it does not depend on the current directory.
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

// The whole text is the key: a warning whose reason changes, say another error string for the same
// file, is printed again.
void Warn(const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard lock(mutex);
    if (said.insert(text).second)
        SayOnStandardError(text);
}

// A file's text; empty when it is missing. What cannot be read is warned about once.
std::string ReadText(const std::string& path) {
    std::string text, why;
    switch (ReadPortFile(path, text, why)) {
    case FileState::Cut:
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

// Devices named prefix<N> in `directory`, in the order of N.
std::vector<int> NumberedDevices(const std::string& directory, const std::string& prefix) {
    // Directory order is arbitrary and sorting names would put ttyS10 before ttyS2; sorting the
    // numbers gives 2, 10. A negative result from NumberAfter marks a name that does not fit the
    // prefix.
    std::vector<int> numbers;
    for (const auto& name : DirectoryEntries(directory))
        if (int n = NumberAfter(name, prefix); n >= 0)
            numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Maps again under the lock and writes the records when they changed: another program may have
// recorded adapters since `map` was made, and two tools starting together must agree. Returns
// the map the records now hold; without the lock, `map` as it is.
PortMap RecordNumbers(PortMap map, const PortFiles& files) {
    MakeParentDirectories(files.records, 0700);
    // Once the lock could not be had, later looks (each tool tip) do not wait for it again.
    static bool gaveUp = false;
    // A bound of 0 still makes one attempt. If that succeeds, gaveUp goes back to false and the
    // next call may wait the full second again.
    PortLock lock(gaveUp ? 0 : 1000);
    gaveUp = !lock.Held();
    if (!lock.Held()) {
        Warn("adapter numbers not recorded: " + lock.Why() +
             "; going on with the numbers recorded so far");
        return map;
    }
    map = MapPorts(GatherPortInputs());
    std::string why;
    if (map.recordsChanged && !ReplaceFile(files.records, map.records, 0600, why))
        Warn("cannot record adapter numbers in " + files.records + ": " + why);
    return map;
}

} // namespace

PortFiles PortFilePaths() {
    const std::string state = BaseDirectory("XDG_STATE_HOME", ".local/state") + "/qira-tools/";
    return {BaseDirectory("XDG_CONFIG_HOME", ".config") + "/qira-tools/ports",
            DeviceRoot() + "/etc/qira-tools/ports", state + "com-numbers", state + "lock"};
}

void MakeParentDirectories(const std::string& path, mode_t mode) {
    // The search starts at 1 to skip the leading slash, and the last component is left alone:
    // "/a/b/c" makes "/a" and then "/a/b". Results of mkdir are not looked at, since an existing
    // directory is the usual case; a directory that is really absent shows when the file in it is
    // opened or replaced.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), mode);
}

bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode, std::string& why) {
    // Where the text goes: the file at the end of the links, there or not.
    std::string target = path;
    // Links are resolved by hand because rename onto a link would replace the link itself. The
    // loop ends when readlink fails, which it does both for a name that is no link and for one
    // that does not exist. Forty links are followed; a forty-first, as in a loop of links, is
    // refused.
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
        // A relative link counts from the directory holding it: "/a/b" pointing to "c/d" becomes
        // "/a/c/d".
        target = link[0] == '/' ? link : target.substr(0, target.rfind('/') + 1) + link;
    }
    // The minimum of 1 keeps the slash for a file directly under the root: "/x" gives "/", not an
    // empty name.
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
        mode = info.st_mode & 07777;
    }
    // The temporary file sits beside the target because rename works only within one file system,
    // and there it swaps the file in one step: readers see the old text or the new, not a part.
    std::string temporary = target + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // mkostemp creates the file with 0600, so the wanted mode is set explicitly; fchmod is not
    // subject to the umask.
    bool done = fchmod(fd, mode) == 0;
    // A write may take only part of the text, so put advances by what was accepted. An interrupted
    // call is repeated; a result of 0 ends the loop as a failure instead of spinning.
    for (std::size_t put = 0; done && put < text.size();) {
        const ssize_t n = write(fd, text.data() + put, text.size() - put);
        if (n < 0 && errno == EINTR)
            continue;
        done = n > 0;
        put += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // The data is forced to disk before the rename, or a crash could leave the final name on an
    // empty or partial file.
    done = done && fsync(fd) == 0;
    // Saved here because close, and later unlink, may overwrite errno.
    int error = done ? 0 : errno; // the first failure is the one said
    if (close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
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
    // Start and length stay zero, which means the whole file however long; l_pid must also be zero
    // for this kind of lock.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    // The lock belongs to this open file description, not to the process. A second PortLock in the
    // same process therefore conflicts with the first, so code that holds one must not call
    // RecordNumbers or ForgetAdapter: they would wait out their bound and fail.
    while (fcntl(fd_, F_OFD_SETLK, &whole) != 0) {
        const int error = errno;
        // The deadline is checked only after a failed attempt, and the steady clock keeps it
        // unaffected by changes to the system time. Errors other than a held lock or an
        // interruption end the wait at once.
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

// Closing the descriptor releases the lock. The lock file stays, since removing it would let two
// programs lock different files under one name.
PortLock::~PortLock() {
    if (fd_ >= 0)
        close(fd_);
}

// Reading and rewriting happen under one lock, so a number another tool records meanwhile is not
// lost.
bool ForgetAdapter(int number, std::string& byId, std::string& why) {
    const PortFiles files = PortFilePaths();
    PortLock lock;
    if (!lock.Held()) {
        why = lock.Why();
        return false;
    }
    std::string records;
    switch (ReadPortFile(files.records, records, why)) {
    // ReadText goes on with a cut file, but here the text is written back, and everything past the
    // limit would be lost. The reason set here is then wrapped by the next case.
    case FileState::Cut:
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
        // An empty value counts as unset, as it does in FindComPort.
        const auto equals = text.find('=');
        if (equals == std::string::npos || equals + 1 == text.size())
            continue;
        // Variables are named exactly as ComName writes them ("com2" or "COM02" is none).
        const std::string name = text.substr(0, equals);
        if (const int number = ComNumberOf(name); number != 0 && ComName(number) == name)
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
        // Stays 0 when the type file is missing or holds no number, so such a port is left out.
        int type = 0;
        std::istringstream(ReadText(sysTty + "/" + name + "/type")) >> type;
        if (type != 0 && access(device.c_str(), F_OK) == 0)
            in.builtIn.push_back(device);
    }

    // Holds resolved device paths, so that an adapter already listed by its by-id link is not
    // listed again below as unnamed.
    std::set<std::string> named;
    for (const auto& byId : DirectoryEntries(in.byIdDirectory)) {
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
    // Mapping without the lock comes first, so the usual lookup with nothing new to record takes
    // no lock. The notes wait until after this step because the map may be replaced here.
    if (map.recordsChanged)
        map = RecordNumbers(std::move(map), PortFilePaths());
    for (const auto& note : map.notes)
        Warn("note: " + note);
    return map;
}

PortChoice FindComPort(int number) {
    if (const char* value = std::getenv(ComName(number).c_str());
        value != nullptr && *value != '\0') {
        // A variable with an unusable value ends the lookup with an empty path and the reason; it
        // does not fall back to the ports files.
        if (std::string why = VariableProblem(number, value); !why.empty())
            return {"", PortSource::Environment, "", why};
        PortChoice choice{value, PortSource::Environment, "", ""};
        const std::string byId = ByIdDirectory() + "/";
        // A prefix test: a path of the by-id directory followed by "usb-X" gives the byId "usb-X",
        // while for other values byId stays empty.
        if (choice.path.rfind(byId, 0) == 0)
            choice.byId = choice.path.substr(byId.size());
        return choice;
    }
    return CurrentPortMap().Choice(number);
}
