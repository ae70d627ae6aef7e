#include "framer.h"

namespace mountsim {

std::vector<std::string> Framer::feed(std::string_view bytes) {
    std::vector<std::string> commands;
    for (const char byte : bytes) {
        if (!inCommand_) {
            if (byte == ':') {
                inCommand_ = true;
                command_.clear();
            }
            continue;
        }
        if (byte == '#') {
            commands.push_back(command_);
            inCommand_ = false;
            command_.clear();
        } else if (byte == ':' && !colonBelongsToArgument()) {
            command_.clear();
        } else if (command_.size() == maxCommandLength) {
            // Overlong: drop it and wait for the next ":".
            inCommand_ = false;
            command_.clear();
        } else {
            command_.push_back(byte);
        }
    }
    return commands;
}

void Framer::reset() {
    inCommand_ = false;
    command_.clear();
}

bool Framer::colonBelongsToArgument() const {
    const std::string_view text = command_;
    if (text.starts_with("SL")) {
        return true;
    }
    return text.starts_with("&U") && text.find('=') != std::string_view::npos;
}

} // namespace mountsim
