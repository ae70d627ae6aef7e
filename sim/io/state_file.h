#pragma once

#include "state_store.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace mountsim {

// The saved state in a file. Saving writes a temporary file beside it and renames it over
// the old one, so a crash or a full disk never leaves a half-written state; a save killed
// half-way leaves its temporary file, which removeLeftovers clears at the next start. Only a
// regular file is read (a link to one is followed; nothing else is opened).
class StateFile : public StateStore {
public:
    explicit StateFile(std::filesystem::path path);

    std::string load() override;
    void save(const std::string& text) override;

    // Removes the temporary files that saves killed half-way left beside the file; how many.
    std::size_t removeLeftovers() const;

    const std::filesystem::path& path() const { return path_; }

private:
    int lockedTemporary(std::string& temporary) const;

    std::filesystem::path path_;
};

// $XDG_STATE_HOME/mountsim/state if that is set to an absolute path, else
// $HOME/.local/state/mountsim/state. Throws if neither variable helps.
std::filesystem::path defaultStatePath();

} // namespace mountsim
