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
        if (pendingColon_) {
            // A colon in a set command's value: a digit after it continues the value, anything
            // else (a command code begins with a letter or a mark) starts a new command.
            pendingColon_ = false;
            if (byte >= '0' && byte <= '9') {
                append(':');
            } else {
                restart(frames);
            }
            if (!inCommand_) {
                ignored_.push_back(byte);
                continue;
            }
        }
        if (byte == '#') {
            frames.push_back({Frame::Kind::Command, command_});
            inCommand_ = false;
            command_.clear();
        } else if (byte == ':' && colonMayContinueValue()) {
            pendingColon_ = true;
        } else if (byte == ':' && !colonBelongsToArgument()) {
            restart(frames);
        } else {
            append(byte);
        }
    }
    flushIgnored(frames);
    return frames;
}

void Framer::append(char byte) {
    if (command_.size() == maxCommandLength) {
        // Overlong: drop it and wait for the next ":".
        ignore(":" + command_);
        ignored_.push_back(byte);
        inCommand_ = false;
        command_.clear();
        return;
    }
    command_.push_back(byte);
}

void Framer::restart(std::vector<Frame>& frames) {
    ignore(":" + command_);
    flushIgnored(frames);
    command_.clear();
}

void Framer::reset() {
    pendingColon_ = false;
    inCommand_ = false;
    command_.clear();
    ignored_.clear();
}

bool Framer::colonBelongsToArgument() const {
    const std::string_view text = command_;
    return text.starts_with("&U") && text.find('=') != std::string_view::npos;
}

bool Framer::colonMayContinueValue() const {
    // Set commands with a value: "S" and a letter (not a site name, "SM" to "SP"), "&S" and a
    // letter, "B" and a letter.
    std::string_view text = command_;
    const bool ownSet = text.starts_with("&S");
    if (ownSet) {
        text.remove_prefix(1);
    }
    if (text.size() < 2 || (text[0] != 'S' && text[0] != 'B')) {
        return false;
    }
    const char letter = text[1];
    const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    const bool siteName = !ownSet && text[0] == 'S' &&
                          std::string_view("MNOP").find(letter) != std::string_view::npos;
    return isLetter && !siteName;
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
