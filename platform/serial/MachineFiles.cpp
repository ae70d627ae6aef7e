/*
 * Wraps the POSIX calls that look at files, directories and links, and hands failures back as
 * plain values: a FileState, an empty list, -1 or an empty string. No state is kept between calls;
 * the test root is read from the environment each time.
 */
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

FileState ReadPortFile(const std::string& path, std::string& text, std::string& why) {
    text.clear();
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
    // One byte more than the limit is asked for: a file of exactly 65536 bytes then counts as
    // whole, while a byte 65537 proves that there is more.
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
    // Looks for the last line end at index 65535 or before and keeps it, so no half line reaches a
    // parser. A single line longer than the limit leaves empty text.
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
        // The bound is tested before the multiplication, so the largest result is 100000 * 10 + 9
        // = 1000009 and int cannot overflow.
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
