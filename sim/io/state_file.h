#pragma once

#include "state_store.h"

#include <filesystem>

namespace mountsim {

// The saved state in a file. Saving writes a temporary file beside it and renames it over
// the old one, so a crash or a full disk never leaves a half-written state.
class StateFile : public StateStore {
public:
    explicit StateFile(std::filesystem::path path);

    std::string load() override;
    void save(const std::string& text) override;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// $XDG_STATE_HOME/mountsim/state if that is set to an absolute path, else
// $HOME/.local/state/mountsim/state. Throws if neither variable helps.
std::filesystem::path defaultStatePath();

} // namespace mountsim
