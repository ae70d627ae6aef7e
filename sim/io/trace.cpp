#include "trace.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace mountsim {

// The form of the tools' trace (Escaped in platform/core, its Bytes form), so two traces of one
// line read alike. A copy of it, because the simulator stays free of the tools' libraries: it
// builds alone, with the standard library and POSIX.
std::string escapeBytes(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        // char may be signed; without the cast a byte such as 0x9F would be negative and fail
        // these range tests. Here it gives the digits 9 and F.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            text += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            text += "\\x";
            text += hex[byte >> 4];
            text += hex[byte & 0xF];
        }
    }
    return text;
}

Trace::Trace(const std::string& path) : start_(std::chrono::steady_clock::now()) {
    if (path.empty()) {
        return;
    }
    if (path == "-") {
        file_ = stdout;
        return;
    }
    // "w" empties an earlier trace of that name; "e" closes the descriptor on exec.
    file_ = std::fopen(path.c_str(), "we");
    if (file_ == nullptr) {
        throw std::runtime_error("cannot open the trace file " + path + ": " +
                                 std::strerror(errno));
    }
    // Set only for a file opened here, so the destructor leaves standard output open.
    owned_ = true;
}

Trace::~Trace() {
    if (owned_) {
        std::fclose(file_);
    }
}

void Trace::received(std::string_view who, std::string_view bytes, std::string_view label) {
    line("->", who, label, bytes);
}

void Trace::reply(std::string_view who, std::string_view bytes, std::string_view label) {
    line("<-", who, label, bytes);
}

void Trace::event(std::string_view text) {
    // Event text is escaped as well, so a newline in a message becomes \x0A and the event stays on
    // one line.
    line("--", {}, {}, text);
}

void Trace::note(std::string_view ownText) {
    write("--", ownText);
}

void Trace::line(std::string_view marker, std::string_view who, std::string_view label,
                 std::string_view bytes) {
    if (file_ == nullptr) {
        return;
    }
    std::string text(who);
    if (!label.empty()) {
        text.append("(").append(label).append(") ");
    }
    text.append(escapeBytes(bytes));
    write(marker, text);
}

void Trace::write(std::string_view marker, std::string_view text) {
    if (file_ == nullptr) {
        return;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(file_, "%13.6f %.*s %.*s\n", seconds, static_cast<int>(marker.size()),
                 marker.data(), static_cast<int>(text.size()), text.data());
    // Flushed per line so a test can read the trace while the simulator runs.
    std::fflush(file_);
}

} // namespace mountsim
