#pragma once

#include <string>

namespace mountsim {

// When this simulator was built, as the firmware queries give it: "Mmm dd yyyy" (":GVD#") and
// "HH:MM:SS" (":GVT#").
std::string buildDate();
std::string buildTime();

} // namespace mountsim
