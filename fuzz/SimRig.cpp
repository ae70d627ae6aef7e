/*
 * Gives the simulator's targets a clock fixed at noon UTC on 20 March 2024, and ends the run
 * through Check on a malformed answer.
 */
#include "SimRig.h"

#include "FuzzTarget.h"

namespace fuzz {

StillClock::TimePoint StillClock::now() const {
    using namespace std::chrono;
    return sys_days{year(2024) / March / 20} + hours(12);
}

void CheckAnswer(std::string_view command, const std::string& answer) {
    const std::string context = std::string(command) + " -> " + answer;
    Check(answer.size() <= 65, "an answer is at most 65 bytes", context);
    const bool classicDate = command.starts_with("SC") && answer.starts_with("1Updating");
    const auto mark = answer.find('#');
    // The first "#" must be the last byte: in "1#2#" it is at 1, and 2 is not 4.
    Check(classicDate || mark == std::string::npos || mark + 1 == answer.size(),
          "an answer holds \"#\" only at its end", context);
}

} // namespace fuzz
