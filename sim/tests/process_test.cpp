// The real mountsim program on a pseudo-terminal and on TCP, driven as a tool would.
// Waits use generous deadlines and end as soon as the awaited bytes arrive.

#include "SimProcess.h"
#include "test_support.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mountsim::test {
namespace {

using namespace std::chrono_literals;
using Deadline = std::chrono::steady_clock::time_point;

constexpr auto patience = 10s;

Deadline deadline() {
    return std::chrono::steady_clock::now() + patience;
}

int millisecondsLeft(Deadline until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

// Reads from fd until the bytes read end with `last`, the peer hangs up or time runs out.
std::string readUntil(int fd, char last) {
    const Deadline until = deadline();
    std::string bytes;
    while (bytes.empty() || bytes.back() != last) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, millisecondsLeft(until)) <= 0 || !(p.revents & POLLIN)) {
            break;
        }
        char buffer[256];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

void writeAll(int fd, std::string_view bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// True when the far end has hung up: poll reports it, or a read ends the stream.
bool seesHangUp(int fd) {
    const Deadline until = deadline();
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, millisecondsLeft(until)) <= 0) {
            return false;
        }
        if (p.revents & (POLLHUP | POLLERR)) {
            return true;
        }
        char buffer[64];
        if (::read(fd, buffer, sizeof buffer) <= 0) {
            return true;
        }
    }
}

// The real program, with a state file of its own.
class Simulator : public SimProcess {
public:
    explicit Simulator(std::vector<std::string> args)
        : SimProcess(MOUNTSIM_PATH, std::move(args)) {}
    std::string firstLine() { return FirstLine(); }
    void signal(int number) { Signal(number); }
    int exitStatus() { return ExitStatus(); }
    long cpuTicks() const { return CpuTicks(); }
};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

const std::regex timeAnswer("\\d\\d:\\d\\d:\\d\\d#");

TEST(Process, PtyAnswersOverThePrintedPathAndTheLink) {
    TempDir dir;
    const auto link = dir.path() / "COM1";
    Simulator sim({"--pty", "--link", link.string()});
    const std::string path = sim.firstLine();
    ASSERT_TRUE(path.starts_with("/dev/")) << path;
    EXPECT_EQ(std::filesystem::read_symlink(link), path);

    {
        Fd line(::open(path.c_str(), O_RDWR | O_NOCTTY));
        ASSERT_GE(line.get(), 0);
        writeAll(line.get(), "#:GR#");
        EXPECT_TRUE(std::regex_match(readUntil(line.get(), '#'), timeAnswer));
    }
    // The tool closed its port. While nobody has it open the simulator must stay idle,
    // and a reopened port must work as before.
    const long ticksBefore = sim.cpuTicks();
    std::this_thread::sleep_for(1s);
    EXPECT_LT(sim.cpuTicks() - ticksBefore, 10) << "busy while the port is closed";
    {
        Fd line(::open(link.c_str(), O_RDWR | O_NOCTTY));
        ASSERT_GE(line.get(), 0);
        writeAll(line.get(), ":GD#");
        EXPECT_EQ(readUntil(line.get(), '#'), "+00\xDF"
                                              "00:00#");
    }

    sim.signal(SIGTERM);
    EXPECT_EQ(sim.exitStatus(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(Process, PtyHangupOnCommandHangsUpTheLine) {
    Simulator sim({"--pty", "--hangup-on", ":GD#"});
    const std::string path = sim.firstLine();
    Fd line(::open(path.c_str(), O_RDWR | O_NOCTTY));
    ASSERT_GE(line.get(), 0);
    writeAll(line.get(), "#:GR#");
    EXPECT_TRUE(std::regex_match(readUntil(line.get(), '#'), timeAnswer));

    writeAll(line.get(), "#:GD#");
    EXPECT_TRUE(seesHangUp(line.get()));
    EXPECT_EQ(sim.exitStatus(), 0);
}

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(Process, TcpAnswersHangsUpAndListensAgain) {
    Simulator sim({"--tcp", "0", "--hangup-on", "#:GD#"});
    const std::string first = sim.firstLine();
    const std::string prefix = "tcp:127.0.0.1:";
    ASSERT_TRUE(first.starts_with(prefix)) << first;
    const int port = std::stoi(first.substr(prefix.size()));

    {
        Fd connection(connectTo(port));
        ASSERT_GE(connection.get(), 0);
        writeAll(connection.get(), ":SL01:02:03#");
        EXPECT_EQ(readUntil(connection.get(), '1'), "1");
        writeAll(connection.get(), "#:GD#");
        EXPECT_TRUE(seesHangUp(connection.get()));
    }
    {
        Fd connection(connectTo(port));
        ASSERT_GE(connection.get(), 0);
        writeAll(connection.get(), "#:GR#");
        EXPECT_TRUE(std::regex_match(readUntil(connection.get(), '#'), timeAnswer));
    }

    sim.signal(SIGINT);
    EXPECT_EQ(sim.exitStatus(), 0);
}

} // namespace
} // namespace mountsim::test
