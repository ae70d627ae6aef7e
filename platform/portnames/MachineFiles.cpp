#include "MachineFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string DeviceRoot() {
    const char* root = std::getenv("QIRA_TEST_DEVICE_ROOT");
    return root != nullptr ? root : "";
}

namespace {

// Opens `path` for reading once it is known to be a regular file, -1 with `why` otherwise. The
// look comes first: opening a terminal raises its DTR (which resets many boards) and a FIFO may
// wait for a writer. O_PATH follows links without opening what they lead to; the file is then
// opened through that descriptor, so a link swapped meanwhile changes nothing.
int OpenRegularFile(const std::string& path, FileState& state, std::string& why) {
    const int place = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (place < 0) {
        state = errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unusable;
        if (state == FileState::Unusable)
            why = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (fstat(place, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(place);
        state = FileState::Unusable;
        why = "not a regular file";
        return -1;
    }
    const int fd = open(("/proc/self/fd/" + std::to_string(place)).c_str(),
                        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int error = errno;
    close(place);
    if (fd < 0) {
        state = FileState::Unusable;
        why = error == ENOENT ? "cannot be read without /proc" : std::strerror(error);
    }
    return fd;
}

} // namespace

FileState ReadPortFile(const std::string& path, std::string& text, std::string& why) {
    text.clear();
    FileState state = FileState::Whole;
    const int fd = OpenRegularFile(path, state, why);
    if (fd < 0)
        return state;
    text.resize(kPortFileLimit + 1);
    std::size_t got = 0;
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
    const auto lastEnd = text.rfind('\n', kPortFileLimit - 1);
    text.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    return FileState::Cut;
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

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

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}
