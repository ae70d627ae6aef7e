// What the simulator's targets stand on: a clock that stands still (a query then changes nothing
// a second query would see), a state store in memory, and the checks every answer must pass.
#pragma once

#include "controller.h"
#include "state_store.h"

#include <string>
#include <string_view>

namespace fuzz {

class StillClock : public mountsim::Clock {
public:
    TimePoint now() const override;
};

class MemoryStore : public mountsim::StateStore {
public:
    explicit MemoryStore(std::string text = {}) : text_(std::move(text)) {}
    std::string load() override { return text_; }
    void save(const std::string& text) override { text_ = text; }

private:
    std::string text_;
};

// An answer is at most 65 bytes (a user object of 64 and its "#") and holds "#" only at its end,
// but the classic date answer, which is two texts.
void CheckAnswer(std::string_view command, const std::string& answer);

} // namespace fuzz
