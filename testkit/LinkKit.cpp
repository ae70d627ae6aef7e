/*
 * Gives tests the far side of a connection, and readings of what the process does meanwhile. Flood
 * writes to a terminal from its own thread, TcpFarEnd and FarNetwork are TCP peers, and Program
 * runs a child with its standard input and output on pipes. The waits that take a limit fix a
 * deadline when called, so data or signals trickling in do not prolong them. Accept() has to come
 * before sending or receiving on a TCP peer. Flood keeps a reference to its PtyPair, which must
 * therefore outlive it.
 */
#include "LinkKit.h"

#include "platform/core/Exception.h"
#include "platform/portnames/ComName.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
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

// Compares `name` with each thread's comm entry. Linux keeps at most 15 characters there, so a
// longer name finds nothing. A thread that ends during the search merely gives an empty line.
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

// Takes the first line that starts with `key`; stol skips the blanks after it and stops at a unit,
// so "VmRSS:   1234 kB" gives 1234. The result is -1 when the file or the key is not there. A
// nonzero `tid` reads that thread's own status instead of the process's.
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
    // Processor time of all threads together: it can grow faster than real time, and hardly grows
    // while they sleep.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The handler holds `this`, so the destructor has to take it out again. The mutex lets All() copy
// the list while another thread adds to it.
ReportLog::ReportLog() {
    SetExceptionReport([this](const std::string& message) {
        std::lock_guard lock(mutex_);
        reports_.push_back(message);
    });
}

ReportLog::~ReportLog() {
    SetExceptionReport(nullptr);
}

std::vector<std::string> ReportLog::All() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

// For printable bytes, 256 values fall on 64 characters, four on each, so all are equally likely.
// Otherwise 32 of 256 draws give a null, 112 a byte from 0x80 to 0xFF, and 112 one from 0x20 to
// 0x7E: a draw of 144 leaves 49 modulo 95 and becomes 0x51. The same generator state gives the
// same piece again.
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

// May be called more than once: after the first join the thread is no longer joinable, so the
// destructor's call does nothing further.
void Flood::Stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void Flood::HangUp() {
    // Set before stop_, so that a writer leaving its loop because of stop_ finds it set. The
    // writing thread itself hangs up, which keeps the hang-up from falling in the middle of one of
    // its writes.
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
    // A tenth of a second's worth. At 10000 bytes per second a step of 2 ms earns about 20 bytes,
    // and after a stall of a whole second only 1000 are owed, not 10000, so the line is not hit by
    // one huge burst.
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
        offered = std::min(offered, maxBacklog);
        // Only the difference is made new: bytes the line did not take are still in `pending` and
        // go first, so the stream keeps its order with nothing lost or repeated.
        if (offered >= 1 && pending.size() < static_cast<std::size_t>(offered))
            pending += FloodPiece(kind, static_cast<std::size_t>(offered) - pending.size(), random);
        while (!pending.empty()) {
            ssize_t n = write(line_.Master(), pending.data(), pending.size());
            if (n <= 0)
                break; // full, or no near end open at the moment: try again next step
            if (keep_) {
                // Sent() may copy the text from the test's thread at the same moment.
                std::lock_guard lock(mutex_);
                sent_.append(pending, 0, static_cast<std::size_t>(n));
            }
            written_ += static_cast<std::uint64_t>(n);
            offered -= static_cast<double>(n);
            pending.erase(0, static_cast<std::size_t>(n));
        }
        std::this_thread::sleep_until(now + kStep);
    }
    // The request may have come after the loop's last look at hangUp_; inside the loop the
    // function returns at once, so the line is hung up just once.
    if (hangUp_)
        line_.HangUp();
}

TcpFarEnd::TcpFarEnd(int backlog) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at 0, which lets the system choose a free one; getsockname then tells
    // which.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, backlog) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no listening socket on 127.0.0.1");
    port_ = ntohs(address.sin_port);
}

TcpFarEnd::~TcpFarEnd() {
    Close();
    close(listener_);
}

std::string TcpFarEnd::Address() const {
    return "tcp:127.0.0.1:" + std::to_string(port_);
}

void TcpFarEnd::UseAs(int comNumber) const {
    setenv(ComName(comNumber).c_str(), Address().c_str(), 1);
}

// Waits until a near end connects. The earlier connection is closed first, so there is at most one
// peer at a time.
void TcpFarEnd::Accept() {
    Close();
    peer_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
}

void TcpFarEnd::SendUrgent(char byte) const {
    // MSG_NOSIGNAL turns a broken connection into an error; without it SIGPIPE could end the whole
    // test program.
    if (send(peer_, &byte, 1, MSG_OOB | MSG_NOSIGNAL) != 1)
        throw std::runtime_error("the near end is gone");
}

void TcpFarEnd::Send(const std::string& bytes) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only a part, so the loop goes on from there; it waits while the near end's
        // window is full.
        const ssize_t n = send(peer_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            throw std::runtime_error("the near end is gone");
        sent += static_cast<std::size_t>(n);
    }
}

std::string TcpFarEnd::Receive(std::size_t count, std::chrono::milliseconds limit) const {
    bool closed = false;
    return ReceiveUpTo(count, limit, closed);
}

std::string TcpFarEnd::ReceiveUntilClosed(std::chrono::milliseconds limit, bool& closed) const {
    // npos is a count never reached, so only the close, an error or the time limit ends the
    // reading.
    return ReceiveUpTo(std::string::npos, limit, closed);
}

std::string TcpFarEnd::ReceiveUpTo(std::size_t count, std::chrono::milliseconds limit,
                                   bool& closed) const {
    std::string got;
    closed = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The count is looked at between reads of up to 4096 bytes, so more can come back than asked
    // for: with 50 bytes waiting, a count of 10 returns all 50.
    while (got.size() < count && !closed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{peer_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = recv(peer_, buffer, sizeof buffer, 0);
        if (n > 0)
            got.append(buffer, static_cast<std::size_t>(n));
        else
            closed = n == 0 || errno == ECONNRESET;
        if (n < 0 && !closed)
            break;
    }
    return got;
}

void TcpFarEnd::Close() {
    if (peer_ >= 0)
        close(peer_);
    peer_ = -1;
}

void TcpFarEnd::Reset() {
    if (peer_ < 0)
        return;
    const linger abort{1, 0}; // close at once with a reset, not in order
    setsockopt(peer_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    Close();
}

Program::Program(const std::string& path, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment) {
    int in[2], out[2];
    // Close-on-exec keeps the parent's ends out of the child, and out of other children; the
    // copies made on 0 and 1 do not carry the flag and stay open.
    if (pipe2(in, O_CLOEXEC) != 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    std::vector<std::string> argStrings{path};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into these strings, so argStrings must not change from here until the spawn.
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The variables given replace those of the same name this process has.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string variable(*e);
        // The name keeps its "=", so that giving "COM10=x" replaces COM10 but leaves COM1 alone.
        const std::string name = variable.substr(0, variable.find('=') + 1);
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string& given) { return given.rfind(name, 0) == 0; }))
            envStrings.push_back(variable);
    }
    envStrings.insert(envStrings.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here; with out[1] still open, ReadLine would not see the end of
    // the output when the program exits.
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
}

Program::~Program() {
    // End of input comes first, as many programs end on it; only one still running after ten
    // seconds is killed. ExitStatus also gives -1 for a program ended by a signal, and reaped_
    // tells that apart from a time-out.
    if (stdin_ >= 0)
        close(stdin_);
    if (pid_ > 0 && ExitStatus(std::chrono::seconds(10)) == -1 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0)
        close(stdout_);
}

// A read may bring several lines or part of one; what follows the first line waits in buffered_.
// From "a\nb" the call returns "a" and keeps "b". An empty line, a time-out and the end of output
// all give "".
std::string Program::ReadLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (auto end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{stdout_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return "";
        char chunk[256];
        const ssize_t n = read(stdout_, chunk, sizeof chunk);
        if (n <= 0)
            return "";
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

void Program::Signal(int number) const {
    // Once reaped, the process id may belong to another process.
    if (pid_ > 0 && !reaped_)
        kill(pid_, number);
}

void Program::Send(const std::string& text) const {
    if (stdin_ >= 0) {
        [[maybe_unused]] const ssize_t n = write(stdin_, text.data(), text.size());
    }
}

bool Program::Ended(std::chrono::milliseconds limit) {
    ExitStatus(limit);
    return reaped_;
}

int Program::ExitStatus(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // At least one look is taken even with a limit of zero. The status can be collected only once,
    // so it is kept in status_ for later calls.
    while (!reaped_ && pid_ > 0) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

CaughtStderr::CaughtStderr() : file_(std::tmpfile()), saved_(dup(2)) {
    // Redirects the descriptor itself, so that C streams and direct writes are caught as well as
    // std::cerr. It holds for the whole process.
    dup2(fileno(file_), 2);
}

CaughtStderr::~CaughtStderr() {
    dup2(saved_, 2);
    close(saved_);
    std::fclose(file_);
}

std::string CaughtStderr::Text() {
    std::string text(4096, '\0');
    // pread leaves the file position alone; descriptor 2 shares it, and moving it would make later
    // messages overwrite earlier ones. Each call starts again at the beginning and returns at most
    // the first 4096 bytes.
    const ssize_t got = pread(fileno(file_), text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

FarNetwork::FarNetwork() {
    const std::string id = std::to_string(getpid() % 100000);
    ns_ = "qira_far_" + id;
    near_ = "vqn" + id;
    far_ = "vqf" + id;
    const std::string net = "10.201." + std::to_string(getpid() % 250) + ".";
    address_ = net + "2";
    // Needs root. Each step builds on the one before, and the first failure skips the rest, so the
    // listener is tried only once its address exists.
    ready_ = geteuid() == 0 && Run("ip netns add " + ns_) &&
             Run("ip link add " + near_ + " type veth peer name " + far_) &&
             Run("ip link set " + far_ + " netns " + ns_) &&
             Run("ip addr add " + net + "1/30 dev " + near_) &&
             Run("ip link set " + near_ + " up") &&
             Run("ip -n " + ns_ + " addr add " + address_ + "/30 dev " + far_) &&
             Run("ip -n " + ns_ + " link set " + far_ + " up") && Listen();
}

FarNetwork::~FarNetwork() {
    if (peer_ >= 0)
        close(peer_);
    if (listener_ >= 0)
        close(listener_);
    // Run even after a setup that stopped halfway; a command that finds nothing to delete just
    // fails quietly.
    Run("ip netns del " + ns_);
    Run("ip link del " + near_);
}

std::string FarNetwork::Address() const {
    return "tcp:" + address_ + ":" + std::to_string(port_);
}

void FarNetwork::Accept() {
    peer_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
}

std::string FarNetwork::Receive() const {
    char buffer[64];
    const ssize_t n = recv(peer_, buffer, sizeof buffer, 0);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void FarNetwork::Vanish() const {
    // The connection is not closed first, so the near end gets neither an end of stream nor a
    // reset, only silence.
    Run("ip -n " + ns_ + " link set " + far_ + " down");
}

bool FarNetwork::Run(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// The listening socket is made inside the namespace, on a thread that moves there.
bool FarNetwork::Listen() {
    std::thread inside([this] {
        const int ns = open(("/run/netns/" + ns_).c_str(), O_RDONLY | O_CLOEXEC);
        // setns moves only the calling thread, so the test's own threads stay in their network.
        // The socket belongs to the namespace it was made in and can be used from any thread
        // afterwards.
        if (ns < 0 || setns(ns, CLONE_NEWNET) != 0)
            return;
        close(ns);
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, address_.c_str(), &a.sin_addr);
        socklen_t length = sizeof a;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        // Set last, so a port other than 0 means that every step worked.
        port_ = ntohs(a.sin_port);
    });
    inside.join();
    return port_ != 0;
}
