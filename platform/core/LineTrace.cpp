#include "LineTrace.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

namespace linetrace {
std::atomic<bool> active{false};
}

namespace {

struct TraceFile {
    std::mutex mutex; // guards what follows
    std::FILE* file = nullptr;
    bool owned = false;
    std::chrono::steady_clock::time_point start;
    std::map<std::string, std::string, std::less<>> devices; // port -> device it was opened on
};

// Never destroyed: a window that closes while the program exits still writes its last lines.
// Every line is flushed as it is written, so nothing waits for a destructor.
TraceFile& trace() {
    static TraceFile& t = *new TraceFile;
    return t;
}

// Text of a message on one line: control bytes escaped, UTF-8 left as it is.
std::string OneLine(std::string_view text) {
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == '\\')
            line += EscapeBytes(std::string_view(&c, 1));
        else
            line += c;
    }
    return line;
}

// Writes one line; `where` is "PORT DEVICE" or empty. Called with the lock held.
void WriteLine(TraceFile& t, std::string_view where, std::string_view marker,
               std::string_view text) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t.start).count();
    std::fprintf(t.file, "%13.6f %.*s%s%.*s %.*s\n", seconds, static_cast<int>(where.size()),
                 where.data(), where.empty() ? "" : " ", static_cast<int>(marker.size()),
                 marker.data(), static_cast<int>(text.size()), text.data());
    std::fflush(t.file); // so the record survives a crash and can be followed while it grows
}

void PortLine(std::string_view port, std::string_view marker, std::string_view text) {
    TraceFile& t = trace();
    std::lock_guard lock(t.mutex);
    if (t.file == nullptr)
        return;
    std::string where(port);
    auto device = t.devices.find(port);
    where += " ";
    where += device != t.devices.end() ? device->second : std::string("-");
    WriteLine(t, where, marker, text);
}

} // namespace

// The same form as the simulator's trace, so two traces of one line read alike; the simulator keeps
// its own copy because it builds alone.
std::string EscapeBytes(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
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

bool StartTrace(const std::string& path) {
    StopTrace();
    TraceFile& t = trace();
    std::lock_guard lock(t.mutex);
    if (path == "-") {
        t.file = stderr;
    } else {
        t.file = std::fopen(path.c_str(), "ae");
        if (t.file == nullptr) {
            std::fprintf(stderr, "%s: warning: no trace: cannot open %s: %s\n",
                         program_invocation_short_name, path.c_str(), std::strerror(errno));
            return false;
        }
        t.owned = true;
    }
    t.start = std::chrono::steady_clock::now();
    char started[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(started, sizeof started, "%Y-%m-%d %H:%M:%S", &local);
    WriteLine(t, "", "--", std::string(program_invocation_short_name) + " started " + started);
    linetrace::active.store(true);
    return true;
}

void StopTrace() {
    linetrace::active.store(false);
    TraceFile& t = trace();
    std::lock_guard lock(t.mutex);
    if (t.owned)
        std::fclose(t.file);
    t.file = nullptr;
    t.owned = false;
    t.devices.clear();
}

void TraceOpened(std::string_view port, std::string_view device) {
    if (!TraceOn())
        return;
    {
        TraceFile& t = trace();
        std::lock_guard lock(t.mutex);
        t.devices[std::string(port)] = OneLine(device);
    }
    PortLine(port, "--", "open");
}

void TraceOpenFailed(std::string_view port, std::string_view device, std::string_view reason) {
    if (!TraceOn())
        return;
    TraceFile& t = trace();
    std::lock_guard lock(t.mutex);
    if (t.file != nullptr)
        WriteLine(t, std::string(port) + " " + (device.empty() ? "-" : OneLine(device)), "--",
                  "open failed: " + OneLine(reason));
}

void TraceClosed(std::string_view port) {
    if (TraceOn())
        PortLine(port, "--", "close");
}

void TraceSent(std::string_view port, std::string_view bytes) {
    if (TraceOn())
        PortLine(port, "->", EscapeBytes(bytes));
}

void TraceReceived(std::string_view port, std::string_view bytes) {
    if (TraceOn())
        PortLine(port, "<-", EscapeBytes(bytes));
}

void TraceErrorBox(std::string_view message) {
    if (!TraceOn())
        return;
    // The box adds "." after a last character that sorts after it; in UTF-8 that is exactly a
    // last byte above '.', since every byte of a multi-byte character is.
    std::string shown(message);
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.')
        shown += '.';
    TraceFile& t = trace();
    std::lock_guard lock(t.mutex);
    if (t.file != nullptr)
        WriteLine(t, "", "--", "error box: " + OneLine(shown));
}
