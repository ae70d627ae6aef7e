#pragma once

#include "clock.h"
#include "mount.h"
#include "saved_state.h"
#include "site_clock.h"
#include "state_store.h"

#include <string>
#include <string_view>

namespace mountsim {

// The text the simulator gives as its own product name and version.
constexpr std::string_view productName = "MOUNTSIM";
constexpr std::string_view productVersion = "1.0";

// The simulated controller: takes one command text (what stands between ":" and "#") and
// gives the bytes of its answer, empty for none. Pure logic: time comes from the injected
// clock, the saved state goes through the injected store. The answer table is in
// controller.cpp.
class Controller {
public:
    // Loads the saved state from `store` (throws if the store cannot be read). `warn` hears
    // of ignored state-file lines and failed saves.
    Controller(const Clock& clock, StateStore& store, Warn warn = {});

    std::string handle(std::string_view command);

private:
    std::string handleLx200(std::string_view command, Clock::TimePoint now);
    std::string handleOwnSettings(std::string_view command);
    std::string handleTables(std::string_view command);
    std::string handleExtra(std::string_view command);
    bool handleSettingField(std::string_view command, std::string& answer);
    std::string localSiderealTime(Clock::TimePoint now) const;
    DriveSetup driveSetup() const;
    // Writes the saved state to the store; "1", or "0" if the store failed.
    std::string keep();

    const Clock& clock_;
    StateStore& store_;
    Warn warn_;
    SavedState saved_;
    Settings settings_;
    UserObjects userObjects_;
    BaseConstants constants_;
    SiteClock siteClock_;
    Mount mount_;
};

} // namespace mountsim
