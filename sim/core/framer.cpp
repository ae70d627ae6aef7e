#include "framer.h"

namespace mountsim {

std::vector<Frame> Framer::feed(std::string_view bytes) {
    std::vector<Frame> frames;
    for (const char byte : bytes) {
        if (!inCommand_) {
            if (byte == ':') {
                flushIgnored(frames);
                inCommand_ = true;
                command_.clear();
            } else if (byte == alignmentQuery) {
                flushIgnored(frames);
                frames.push_back({Frame::Kind::AlignmentQuery, std::string(1, byte)});
            } else if (byte != '#') {
                ignored_.push_back(byte);
            }
            continue;
        }
        if (byte == '#') {
            frames.push_back({Frame::Kind::Command, command_});
            inCommand_ = false;
            command_.clear();
        } else if (byte == ':' && !colonBelongsToArgument()) {
            ignore(":" + command_);
            flushIgnored(frames);
            command_.clear();
        } else if (command_.size() == maxCommandLength) {
            // Overlong: drop it and wait for the next ":".
            ignore(":" + command_);
            ignored_.push_back(byte);
            inCommand_ = false;
            command_.clear();
        } else {
            command_.push_back(byte);
        }
    }
    flushIgnored(frames);
    return frames;
}

void Framer::reset() {
    inCommand_ = false;
    command_.clear();
    ignored_.clear();
}

bool Framer::colonBelongsToArgument() const {
    const std::string_view text = command_;
    if (text.starts_with("SL") || text.starts_with("Sr") || text.starts_with("Sd")) {
        return true;
    }
    return text.starts_with("&U") && text.find('=') != std::string_view::npos;
}

void Framer::ignore(std::string_view bytes) {
    ignored_.append(bytes);
}

void Framer::flushIgnored(std::vector<Frame>& frames) {
    if (!ignored_.empty()) {
        frames.push_back({Frame::Kind::Ignored, std::move(ignored_)});
        ignored_.clear();
    }
}

std::vector<std::string> commandsOf(const std::vector<Frame>& frames) {
    std::vector<std::string> commands;
    for (const Frame& frame : frames) {
        if (frame.kind == Frame::Kind::Command) {
            commands.push_back(frame.text);
        }
    }
    return commands;
}

} // namespace mountsim
