/*
 * Reads thread counts, thread names and processor time from the system, and floods a
 * pseudo-terminal with bytes at a set rate from a thread of its own. The process queries go
 * through /proc and give -1 when nothing matches. A flood starts writing as it is constructed and
 * runs until it is stopped or hung up. What it sent is complete only after that, since the near
 * end can read bytes before they are recorded.
 */
#include "LinkKit.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <unistd.h>

namespace {

std::string ProcDir(pid_t pid) {
    return pid == 0 ? std::string("/proc/self") : "/proc/" + std::to_string(pid);
}

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

int ThreadCount() {
    return static_cast<int>(StatusField("Threads:"));
}

// The whole name must match, and Linux keeps at most 15 characters of it, so a longer one is never
// found. A thread that ends during the walk reads as an empty name.
pid_t ThreadId(const std::string& name, pid_t pid) {
    const std::string tasks = ProcDir(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return -1;
    pid_t found = -1;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (FirstLine(tasks + "/" + entry->d_name + "/comm") == name) {
            found = static_cast<pid_t>(std::stol(entry->d_name));
            break;
        }
    }
    closedir(dir);
    return found;
}

bool ThreadNamed(const std::string& name, pid_t pid) {
    return ThreadId(name, pid) != -1;
}

// The key includes its colon: for "Threads:\t3" the text after it is "\t3", and stol skips the
// tab.
long StatusField(const std::string& key, pid_t pid, pid_t tid) {
    std::string path = ProcDir(pid);
    if (tid != 0)
        path += "/task/" + std::to_string(tid);
    std::ifstream status(path + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// In random pieces 32 of 256 draws give NUL, 112 a byte from 0x80 up and 112 one from 0x20 to
// 0x7E.
std::string FloodPiece(FloodBytes kind, std::size_t size, std::mt19937& random) {
    static const char printable[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#:";
    std::string piece(size, '\0');
    std::uniform_int_distribution<int> pick(0, 255);
    for (char& c : piece) {
        int r = pick(random);
        if (kind == FloodBytes::Printable)
            c = printable[r % (sizeof printable - 1)];
        else if (r < 32)
            c = '\0';
        else if (r < 144)
            c = static_cast<char>(0x80 + pick(random) % 0x80);
        else
            c = static_cast<char>(0x20 + r % 0x5F);
    }
    // A lead byte last: its trail byte, if any, comes in the next piece.
    if (kind == FloodBytes::Random && size > 0 && pick(random) < 128)
        piece.back() = static_cast<char>(pick(random) < 128 ? 0x83 : 0xE0);
    return piece;
}

Flood::Flood(PtyPair& line, double bytesPerSecond, FloodBytes kind, unsigned seed, bool keep)
    : line_(line), keep_(keep) {
    thread_ = std::thread([=, this] { Run(bytesPerSecond, kind, seed); });
}

Flood::~Flood() {
    Stop();
}

void Flood::Stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void Flood::HangUp() {
    // Set before the stop, so that a loop ending on the stop still sees it and hangs up after its
    // last write.
    hangUp_ = true;
    Stop();
}

std::string Flood::Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

void Flood::Run(double bytesPerSecond, FloodBytes kind, unsigned seed) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kStep = std::chrono::milliseconds(2);
    const double maxBacklog = bytesPerSecond * 0.1;
    std::mt19937 random(seed);
    std::string pending;
    double offered = 0;
    auto last = Clock::now();
    while (!stop_) {
        if (hangUp_) {
            line_.HangUp();
            return;
        }
        const auto now = Clock::now();
        offered += bytesPerSecond * std::chrono::duration<double>(now - last).count();
        last = now;
        // After a stall or on a full line at most a tenth of a second is owed: 100,000 bytes at
        // 1e6 a second, not one huge burst.
        offered = std::min(offered, maxBacklog);
        if (offered >= 1 && pending.size() < static_cast<std::size_t>(offered))
            pending += FloodPiece(kind, static_cast<std::size_t>(offered) - pending.size(), random);
        while (!pending.empty()) {
            ssize_t n = write(line_.Master(), pending.data(), pending.size());
            if (n <= 0)
                break; // full, or no near end open at the moment: try again next step
            if (keep_) {
                std::lock_guard lock(mutex_);
                sent_.append(pending, 0, static_cast<std::size_t>(n));
            }
            written_ += static_cast<std::uint64_t>(n);
            offered -= static_cast<double>(n);
            // The untaken rest stays in front, so a partial write neither loses nor reorders
            // bytes.
            pending.erase(0, static_cast<std::size_t>(n));
        }
        std::this_thread::sleep_until(now + kStep);
    }
    if (hangUp_)
        line_.HangUp();
}
