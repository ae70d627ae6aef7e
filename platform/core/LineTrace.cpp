#include "LineTrace.h"

#include "Escape.h"
#include "Exception.h"
#include "StandardError.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace linetrace {
std::atomic<bool> active{false};
}

namespace {

// The queue between the callers and the writer. Beyond either bound a line is dropped: a flood
// of 1 MB/s traces some 4 MB/s, more than a slow disk or a terminal takes.
constexpr std::size_t kQueueLines = 10000;
constexpr std::size_t kQueueBytes = 4 << 20;
// At the end the writer gets this long to write what is queued; a sink that takes nothing (a
// stalled pipe) must not keep the program from ending.
constexpr auto kDrainLimit = std::chrono::milliseconds(1000);
// While the file takes nothing, the writer looks this often whether the trace was given up.
constexpr int kStallCheckMs = 100;

struct TraceState {
    std::mutex mutex;                // guards what follows; never held while the file is written
    std::condition_variable wake;    // for the writer: lines queued, or the end
    std::condition_variable drained; // for StopTrace: the writer has ended
    std::uint64_t session = 0;       // bumped by every start and stop
    std::deque<std::string> lines;
    std::size_t bytes = 0;
    std::uint64_t dropped = 0; // since the last line queued
    bool ending = false;
    bool writerDone = true;
    std::chrono::steady_clock::time_point start;
    std::map<std::string, std::string, std::less<>> devices; // port -> device it was opened on
};

// Never destroyed: a window that closes while the program exits still traces its last lines,
// and the writer thread may outlive main.
TraceState& trace() {
    static TraceState& t = *new TraceState;
    return t;
}

std::string Stamped(const TraceState& t, std::string_view where, std::string_view marker,
                    std::string_view text) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t.start).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%13.6f ", seconds);
    std::string line = stamp;
    line += where;
    if (!where.empty())
        line += ' ';
    line += marker;
    line += ' ';
    line += text;
    line += '\n';
    return line;
}

// Queues one line; `where` is "PORT DEVICE" or empty. Called with the lock held.
void QueueLine(TraceState& t, std::string_view where, std::string_view marker,
               std::string_view text) {
    if (t.ending || !linetrace::active.load())
        return;
    std::string line = Stamped(t, where, marker, text);
    if (t.lines.size() >= kQueueLines || t.bytes + line.size() > kQueueBytes) {
        ++t.dropped;
        return;
    }
    if (t.dropped > 0) {
        // Where the gap is: one line past the bounds is allowed for that.
        std::string gap = Stamped(t, "", "--", std::to_string(t.dropped) + " trace lines dropped");
        t.bytes += gap.size();
        t.lines.push_back(std::move(gap));
        t.dropped = 0;
    }
    t.bytes += line.size();
    t.lines.push_back(std::move(line));
    t.wake.notify_one();
}

void PortLine(std::string_view port, std::string_view marker, std::string_view text) {
    TraceState& t = trace();
    std::lock_guard lock(t.mutex);
    std::string where(port);
    auto device = t.devices.find(port);
    where += " ";
    where += device != t.devices.end() ? device->second : std::string("-");
    QueueLine(t, where, marker, text);
}

bool StillOn(std::uint64_t session) {
    TraceState& t = trace();
    std::lock_guard lock(t.mutex);
    return t.session == session;
}

// Writes all of `line`; 0, or the errno of a failed write. Waits as long as the file takes
// nothing, unless the trace has been given up.
int WriteAll(int fd, std::string_view line, std::uint64_t session) {
    while (!line.empty()) {
        const ssize_t n = write(fd, line.data(), line.size());
        if (n > 0) {
            line.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return errno;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, kStallCheckMs) == 0 && !StillOn(session))
            return 0;
    }
    return 0;
}

// The writer of one trace: the only code that touches the file.
void WriteLines(int fd, std::string path, std::uint64_t session) {
    TraceState& t = trace();
    int error = 0;
    for (;;) {
        std::deque<std::string> batch;
        {
            std::unique_lock lock(t.mutex);
            t.wake.wait(lock, [&] { return t.session != session || !t.lines.empty() || t.ending; });
            if (t.session != session)
                break;
            if (t.lines.empty())
                break; // ending, and all written
            batch.swap(t.lines);
            t.bytes = 0;
        }
        for (const std::string& line : batch)
            if ((error = WriteAll(fd, line, session)) != 0)
                break;
        if (error != 0)
            break;
    }
    close(fd);
    // Said before the trace is marked ended, so whoever waits for the writer (StopTrace, the
    // program's exit) finds the warning already out.
    if (error != 0)
        SayOnStandardError("warning: trace ended: cannot write " + path + ": " +
                           std::strerror(error));
    {
        std::lock_guard lock(t.mutex);
        if (t.session == session) {
            if (error != 0) {
                linetrace::active.store(false);
                t.ending = true;
                t.lines.clear();
                t.bytes = 0;
            }
            t.writerDone = true;
            t.drained.notify_all();
        }
    }
}

void StopTraceAtExit() {
    StopTrace();
}

} // namespace

bool StartTrace(const std::string& path) {
    StopTrace();
    // A write to a pipe whose reader has gone is an error to report, not the program's death.
    std::signal(SIGPIPE, SIG_IGN);
    int fd;
    if (path == "-") {
        fd = OpenStandardErrorWithoutBlocking();
    } else {
        // Without blocking: a named pipe nobody reads would otherwise hold the open for ever.
        fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            const std::string why =
                errno == ENXIO ? "nothing reads from that pipe" : std::strerror(errno);
            SayOnStandardError("warning: no trace: cannot open " + path + ": " + why);
            return false;
        }
    }
    if (fd < 0) {
        SayOnStandardError(std::string("warning: no trace: ") + std::strerror(errno));
        return false;
    }
    TraceState& t = trace();
    std::uint64_t session;
    {
        std::lock_guard lock(t.mutex);
        session = ++t.session;
        t.ending = false;
        t.writerDone = false;
        t.lines.clear();
        t.bytes = 0;
        t.dropped = 0;
        t.start = std::chrono::steady_clock::now();
        char started[32] = "";
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (localtime_r(&now, &local) != nullptr)
            std::strftime(started, sizeof started, "%Y-%m-%d %H:%M:%S", &local);
        linetrace::active.store(true);
        QueueLine(t, "", "--", std::string(program_invocation_short_name) + " started " + started);
    }
    try {
        std::thread(WriteLines, fd, path, session).detach();
    } catch (const std::system_error& e) {
        StopTrace();
        close(fd);
        SayOnStandardError(std::string("warning: no trace: ") + e.what());
        return false;
    }
    // The text of every error box, whoever reports it.
    SetExceptionRecord([](const std::string& message) { TraceErrorBox(message); });
    static const bool atExit = std::atexit(StopTraceAtExit) == 0;
    (void)atExit;
    return true;
}

void StopTrace() {
    TraceState& t = trace();
    std::unique_lock lock(t.mutex);
    linetrace::active.store(false);
    if (t.dropped > 0 && !t.ending) {
        const std::uint64_t dropped = t.dropped;
        t.lines.push_back(Stamped(t, "", "--", std::to_string(dropped) + " trace lines dropped"));
        t.dropped = 0;
    }
    t.ending = true;
    t.wake.notify_all();
    t.drained.wait_for(lock, kDrainLimit, [&] { return t.writerDone; });
    // A writer still stuck on the file is given up: it ends once the file moves, or with us.
    ++t.session;
    t.writerDone = true;
    t.lines.clear();
    t.bytes = 0;
    t.dropped = 0;
    t.devices.clear();
    t.wake.notify_all();
}

void TraceOpened(std::string_view port, std::string_view device) {
    if (!TraceOn())
        return;
    {
        TraceState& t = trace();
        std::lock_guard lock(t.mutex);
        t.devices[std::string(port)] = Escaped(device, Escape::Text);
    }
    PortLine(port, "--", "open");
}

void TraceOpenFailed(std::string_view port, std::string_view device, std::string_view reason) {
    if (!TraceOn())
        return;
    TraceState& t = trace();
    std::lock_guard lock(t.mutex);
    QueueLine(t, std::string(port) + " " + (device.empty() ? "-" : Escaped(device, Escape::Text)),
              "--", "open failed: " + Escaped(reason, Escape::Text));
}

void TraceClosed(std::string_view port) {
    if (TraceOn())
        PortLine(port, "--", "close");
}

void TraceSent(std::string_view port, std::string_view bytes) {
    if (TraceOn())
        PortLine(port, "->", Escaped(bytes, Escape::Bytes));
}

void TraceRefused(std::string_view port, std::string_view bytes, std::string_view reason) {
    if (TraceOn())
        PortLine(port, "--",
                 "not sent (" + Escaped(reason, Escape::Text) +
                     "): " + Escaped(bytes, Escape::Bytes));
}

void TraceReceived(std::string_view port, std::string_view bytes) {
    if (TraceOn())
        PortLine(port, "<-", Escaped(bytes, Escape::Bytes));
}

void TraceLineGone(std::string_view port, std::string_view reason) {
    if (TraceOn())
        PortLine(port, "--", "line gone: " + Escaped(reason, Escape::Text));
}

void TraceErrorBox(std::string_view message) {
    if (!TraceOn())
        return;
    // The box adds "." after a last character that sorts after it; in UTF-8 that is exactly a
    // last byte above '.', since every byte of a multi-byte character is.
    std::string shown(message);
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.')
        shown += '.';
    TraceState& t = trace();
    std::lock_guard lock(t.mutex);
    QueueLine(t, "", "--", "error box: " + Escaped(shown, Escape::Text));
}
