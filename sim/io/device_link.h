#pragma once

#include <filesystem>

namespace mountsim {

// A symbolic link to the line's device, for tools configured with a fixed device name.
// An existing symbolic link is replaced (a leftover of an earlier run); anything else at the
// path is not ours, so we refuse rather than delete it. The link goes away with this object
// if it still points where we made it point.
class DeviceLink {
public:
    DeviceLink(std::filesystem::path link, std::filesystem::path target);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

private:
    std::filesystem::path link_;
    std::filesystem::path target_;
};

} // namespace mountsim
