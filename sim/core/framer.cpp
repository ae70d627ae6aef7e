/*
 * Sorts incoming bytes into frames one at a time, keeping its state between calls so that a
 * command may arrive in pieces. Outside a command, stray bytes gather in ignored_, which is
 * flushed before another frame is added, so frames keep the order of arrival. Inside one, append()
 * collects the text, and restart() gives up the cut-off part and begins again at the new colon.
 */
#include "framer.h"

#include "commands.h"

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
            // A colon in a value that may hold one: a digit after it continues the value,
            // anything else (a command code begins with a letter or a mark) starts a new command.
            pendingColon_ = false;
            // In ":SL12:00#" the "0" restores the held colon and is then added below. In
            // ":SL12:GR#" the "G" makes ":SL12" ignored and becomes the first byte of the new
            // command.
            if (byte >= '0' && byte <= '9') {
                append(':');
            } else {
                restart(frames);
            }
            // Restoring the colon may have overrun the length limit and ended the command; this
            // byte then belongs to the ignored run.
            if (!inCommand_) {
                ignored_.push_back(byte);
                continue;
            }
        }
        if (byte == '#') {
            frames.push_back({Frame::Kind::Command, command_});
            inCommand_ = false;
            command_.clear();
        } else if (byte == ':') {
            switch (colonAfter(command_)) {
            case Colon::beforeDigit:
                pendingColon_ = true;
                break;
            case Colon::afterEquals:
                append(byte);
                break;
            case Colon::startsCommand:
                restart(frames);
                break;
            }
        } else {
            append(byte);
        }
    }
    // Only ignored bytes are reported here; an unfinished command waits for the next call.
    flushIgnored(frames);
    return frames;
}

void Framer::append(char byte) {
    // A command of exactly maxCommandLength bytes is still accepted; the next byte drops it.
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
    // inCommand_ stays true, because the colon that caused the restart has already opened the next
    // command.
    command_.clear();
}

void Framer::reset() {
    pendingColon_ = false;
    inCommand_ = false;
    command_.clear();
    ignored_.clear();
}

void Framer::ignore(std::string_view bytes) {
    ignored_.append(bytes);
}

void Framer::flushIgnored(std::vector<Frame>& frames) {
    if (!ignored_.empty()) {
        frames.push_back({Frame::Kind::Ignored, std::move(ignored_)});
        // A moved-from string has an unspecified value, so it is emptied explicitly.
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
