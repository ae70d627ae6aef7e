/*
 * The constructor puts the link on disk and throws std::runtime_error when it cannot, while the
 * destructor takes it back only after checking what the path holds by then.
 */
#include "device_link.h"

#include <cstdio>
#include <stdexcept>

namespace mountsim {

namespace fs = std::filesystem;

DeviceLink::DeviceLink(fs::path link, fs::path target)
    : link_(std::move(link)), target_(std::move(target)) {
    std::error_code error;
    // symlink_status looks at the path itself, not through it, so a dangling link still counts as
    // existing and gets replaced.
    const fs::file_status status = fs::symlink_status(link_, error);
    if (fs::exists(status)) {
        if (!fs::is_symlink(status)) {
            throw std::runtime_error("--link: " + link_.string() +
                                     " exists and is not a symbolic link; not replacing it");
        }
        fs::remove(link_, error);
        if (error) {
            throw std::runtime_error("--link: cannot remove the old link " + link_.string() + ": " +
                                     error.message());
        }
    }
    fs::create_symlink(target_, link_, error);
    if (error) {
        throw std::runtime_error("--link: cannot create " + link_.string() + ": " +
                                 error.message());
    }
}

DeviceLink::~DeviceLink() {
    std::error_code error;
    // Another process may have redirected the link meanwhile; then the stored target differs from
    // target_ and the link stays.
    if (fs::is_symlink(fs::symlink_status(link_, error)) &&
        fs::read_symlink(link_, error) == target_) {
        fs::remove(link_, error);
        if (error) {
            std::fprintf(stderr, "mountsim: cannot remove the link %s: %s\n", link_.c_str(),
                         error.message().c_str());
        }
    }
}

} // namespace mountsim
