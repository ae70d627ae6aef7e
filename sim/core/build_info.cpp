#include "build_info.h"

namespace mountsim {

// The values come from the build set-up; kept apart so that only this file depends on them.
std::string buildDate() {
    return MOUNTSIM_BUILD_DATE;
}

std::string buildTime() {
    return MOUNTSIM_BUILD_TIME;
}

} // namespace mountsim
