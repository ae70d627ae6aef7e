#pragma once

#include <string>

namespace mountsim {

// Where the controller keeps its saved state between runs.
class StateStore {
public:
    virtual ~StateStore() = default;

    // The text last saved, or an empty text if nothing was ever saved. Throws if the store
    // exists but cannot be read.
    virtual std::string load() = 0;

    // Replaces the saved text. Throws with a message if it cannot.
    virtual void save(const std::string& text) = 0;
};

} // namespace mountsim
