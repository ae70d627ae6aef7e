// What tests and benchmarks of the link need besides the code under test: probes of this
// process (threads, processor time, resident memory), a wait for code without an event loop,
// far ends that flood a line or stand in for a serial server, other programs.
#pragma once

#include "PtyPair.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// Standard error of this process (descriptor 2), caught in a file while this lives.
class CaughtStderr {
public:
    CaughtStderr();
    ~CaughtStderr();
    CaughtStderr(const CaughtStderr&) = delete;
    CaughtStderr& operator=(const CaughtStderr&) = delete;
    // What was written so far, its first 4 KiB.
    std::string Text();

private:
    std::FILE* file_;
    int saved_;
};

// Threads of this process.
int ThreadCount();
// Whether a thread of process `pid` (0: this one) carries this name.
bool ThreadNamed(const std::string& name, pid_t pid = 0);
// The id of the first thread of process `pid` (0: this one) with this name, or -1.
pid_t ThreadId(const std::string& name, pid_t pid = 0);
// A "Key:   value" line of /proc/<pid>[/task/<tid>]/status as a number, or -1 when missing.
long StatusField(const std::string& key, pid_t pid = 0, pid_t tid = 0);
// Processor time this process has used so far, all threads.
double CpuSeconds();

// Waits, without running any event loop, until `pred` holds; false when `limit` passed first.
template <typename Pred>
bool Eventually(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The error reports of this process, collected instead of shown, from whichever thread raises
// them, for as long as this object lives.
class ReportLog {
public:
    ReportLog();
    ~ReportLog();
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;

    std::vector<std::string> All() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> reports_;
};

enum class FloodBytes {
    Printable, // ASCII letters, digits and '#'
    Random,    // zeros, 0x80-0xFF, Shift JIS lead bytes (often last in a piece), ASCII
};

// `size` bytes of that kind.
std::string FloodPiece(FloodBytes kind, std::size_t size, std::mt19937& random);

// A thread at the far end writing to the line at a steady rate until stopped. When the line
// cannot take more (nobody reads), it waits; a backlog of more than 100 ms is dropped, so the rate
// is what is offered, and Written() is what the line actually took.
class Flood {
public:
    Flood(PtyPair& line, double bytesPerSecond, FloodBytes kind, unsigned seed, bool keep = false);
    ~Flood();
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    // Ends the thread; the line stays as it is.
    void Stop();
    // The thread itself hangs the line up (PtyPair::HangUp) and ends, so the descriptor is never
    // closed under a write. Returns once it has.
    void HangUp();
    std::uint64_t Written() const { return written_.load(); }
    // Everything the line took, in order; only when made with keep = true.
    std::string Sent() const;

private:
    void Run(double bytesPerSecond, FloodBytes kind, unsigned seed);

    PtyPair& line_;
    bool keep_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hangUp_{false};
    std::atomic<std::uint64_t> written_{0};
    mutable std::mutex mutex_;
    std::string sent_;
    std::thread thread_;
};

// A serial server standing in for the far end of a TCP line, listening on 127.0.0.1.
class TcpFarEnd {
public:
    // Listens on a free port; with backlog 0 and one connection already waiting, further
    // connects go unanswered, as to a host that drops packets.
    explicit TcpFarEnd(int backlog = 4);
    ~TcpFarEnd();
    TcpFarEnd(const TcpFarEnd&) = delete;
    TcpFarEnd& operator=(const TcpFarEnd&) = delete;

    // "tcp:127.0.0.1:PORT", what a COMn variable names.
    std::string Address() const;
    // Points COM<number> at this server for this process.
    void UseAs(int comNumber) const;
    // Takes the connection the near end made (waits for it).
    void Accept();
    // Writes all the bytes, waiting for room as long as it takes.
    void Send(const std::string& bytes) const;
    // Sends one byte as TCP urgent data, as a server left in telnet mode may.
    void SendUrgent(char byte) const;
    // Reads until at least `count` bytes came or `limit` passed.
    std::string Receive(std::size_t count, std::chrono::milliseconds limit) const;
    // Reads until the near end has closed the connection or `limit` passed; `closed` says which.
    std::string ReceiveUntilClosed(std::chrono::milliseconds limit, bool& closed) const;
    // Closes the connection in order (the server went away); the listener stays.
    void Close();
    // Closes it with a reset instead (the server crashed or restarted).
    void Reset();

private:
    // Until `count` bytes came, the near end closed, or `limit` passed.
    std::string ReceiveUpTo(std::size_t count, std::chrono::milliseconds limit, bool& closed) const;
    int listener_ = -1;
    int peer_ = -1;
    int port_ = 0;
};

// A serial server on the far side of a veth pair, in a network namespace of its own (needs root
// and ip(8)); setting its link down makes it vanish without a word, as a power cut or a pulled
// cable does. Names are made from this process's id.
class FarNetwork {
public:
    FarNetwork();
    ~FarNetwork();
    FarNetwork(const FarNetwork&) = delete;
    FarNetwork& operator=(const FarNetwork&) = delete;

    bool Ready() const { return ready_; }
    // "tcp:ADDRESS:PORT", what a COMn variable names.
    std::string Address() const;
    // Takes the connection the near end made (waits for it).
    void Accept();
    // What one read of the connection gives.
    std::string Receive() const;
    void Vanish() const;

private:
    static bool Run(const std::string& command);
    bool Listen();

    std::string ns_, near_, far_, address_;
    bool ready_ = false;
    int listener_ = -1;
    int peer_ = -1;
    int port_ = 0;
};

// Another program, started with its standard input and output on pipes to this process, given
// extra environment variables; waited for when this object goes (its input is closed first).
class Program {
public:
    Program(const std::string& path, const std::vector<std::string>& args,
            const std::vector<std::string>& environment = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return pid_ > 0; }
    // The next line it prints (without its end), or "" when none came within `limit`.
    std::string ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(10));
    void Signal(int number) const;
    // Writes the text to its standard input.
    void Send(const std::string& text) const;
    // Its exit status, or -1 while it still runs after `limit` (or was ended by a signal).
    int ExitStatus(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Whether it has ended, in any way, within `limit`.
    bool Ended(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string buffered_;
    bool reaped_ = false;
    int status_ = -1;
};
