// The real mountsim program on a pseudo-terminal and on TCP, driven as a tool would.
// Waits use generous deadlines and end as soon as the awaited bytes arrive.

#include "EngineRig.h"
#include "SimProcess.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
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
    explicit Simulator(std::vector<std::string> args, bool captureErrors = false)
        : SimProcess(MOUNTSIM_PATH, std::move(args), captureErrors) {}
    std::string firstLine() { return FirstLine(); }
    std::string errors() const { return ErrorOutput(); }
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

int portOf(const std::string& firstLine) {
    const std::string prefix = "tcp:127.0.0.1:";
    return firstLine.starts_with(prefix) ? std::stoi(firstLine.substr(prefix.size())) : -1;
}

std::size_t linesContaining(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

// Waits until the text `read` gives contains every one of `parts`; the last text read.
std::string awaitAll(const std::function<std::string()>& read,
                     const std::vector<std::string>& parts) {
    const Deadline until = deadline();
    std::string text;
    for (;;) {
        text = read();
        const bool all = std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
            return text.find(part) != std::string::npos;
        });
        if (all || std::chrono::steady_clock::now() > until) {
            return text;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// Something that is not a file at the state path must not hold the start up (opening a FIFO
// for reading waits for a writer): the simulator refuses it at once and says why.
TEST(Process, StatePathThatIsNoFileIsRefusedAtOnce) {
    TempDir dir;
    const auto fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& path : {fifo, dir.path()}) {
        SCOPED_TRACE(path);
        Simulator sim({"--pty", "--state", path.string()}, true);
        EXPECT_EQ(sim.exitStatus(), 1);
        EXPECT_NE(sim.errors().find("is not a regular file"), std::string::npos) << sim.errors();
    }
}

TEST(Process, VersionIsPrintedWithoutALine) {
    Simulator sim({"--version"});
    EXPECT_TRUE(std::regex_match(sim.firstLine(),
                                 std::regex("mountsim \\(qira-tools\\) \\d+\\.\\d+\\.\\d+")));
    EXPECT_EQ(sim.exitStatus(), 0);
}

// The start clears what saves killed half-way left beside the state file, and says so.
TEST(Process, TheStartRemovesWhatInterruptedSavesLeft) {
    TempDir dir;
    const auto state = dir.path() / "state";
    for (const char* name : {"state.Xy12Ab", "state.q9Q9q9"}) {
        std::ofstream(dir.path() / name) << "# mountsim saved state\n";
    }
    Simulator sim({"--pty", "--state", state.string()}, true);
    EXPECT_EQ(sim.firstLine().rfind("/dev/pts/", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "state.Xy12Ab"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "state.q9Q9q9"));
    // The first line on standard error; the start-up line with the site follows it.
    const std::string said = "mountsim: removed 2 temporary files that interrupted saves left "
                             "beside " +
                             state.string() + "\n";
    EXPECT_EQ(sim.errors().substr(0, said.size()), said);
}

TEST(Process, TraceShowsTheAlignmentQueryAndWhatNothingAnswers) {
    Simulator sim({"--pty", "--trace", "-"});
    const std::string path = sim.firstLine();
    Fd line(::open(path.c_str(), O_RDWR | O_NOCTTY));
    ASSERT_GE(line.get(), 0);
    writeAll(line.get(), "xy\x06#:XYZ#:GR#");
    EXPECT_TRUE(std::regex_match(readUntil(line.get(), '#'), std::regex("P\\d\\d:\\d\\d:\\d\\d#")));

    const std::vector<std::string> lines = {"-> (ignored) xy\n", "-> \\x06\n", "<- P\n",
                                            "-> (unknown) :XYZ#\n", "-> :GR#\n"};
    std::string gathered;
    const std::string trace = awaitAll([&] { return gathered += sim.Output(); }, lines);
    for (const std::string& expected : lines) {
        EXPECT_NE(trace.find(expected), std::string::npos) << expected << " in\n" << trace;
    }
}

// Programs share the one mount; past the limit a connection is closed at once, with the
// reason on standard error, and a freed place is taken again.
TEST(Process, TcpServesSeveralProgramsAtOnce) {
    Simulator sim({"--tcp", "0"}, true);
    const int port = portOf(sim.firstLine());
    ASSERT_GT(port, 0);
    std::vector<std::unique_ptr<Fd>> connections;
    for (int i = 0; i < 8; ++i) {
        connections.push_back(std::make_unique<Fd>(connectTo(port)));
        ASSERT_GE(connections.back()->get(), 0);
    }
    writeAll(connections[0]->get(), ":St+36*30#");
    EXPECT_EQ(readUntil(connections[0]->get(), '1'), "1");
    writeAll(connections[7]->get(), "#:Gt#");
    EXPECT_EQ(readUntil(connections[7]->get(), '#'), "+36*30#");

    {
        Fd refused(connectTo(port));
        ASSERT_GE(refused.get(), 0); // the system accepts it for the simulator
        EXPECT_TRUE(seesHangUp(refused.get()));
        const std::string errors = awaitAll([&] { return sim.errors(); }, {"refused"});
        EXPECT_EQ(linesContaining(errors, "connection refused: 8 are open already"), 1u) << errors;
    }

    connections.erase(connections.begin());
    const Deadline until = deadline();
    std::string answer;
    // The simulator learns of the closed connection on its own time: retry until it has.
    while (answer.empty() && std::chrono::steady_clock::now() < until) {
        Fd again(connectTo(port));
        ASSERT_GE(again.get(), 0);
        writeAll(again.get(), "#:Gt#");
        answer = readUntil(again.get(), '#');
        if (answer.empty()) {
            std::this_thread::sleep_for(100ms);
        }
    }
    EXPECT_EQ(answer, "+36*30#");
}

// A program that sends queries and never reads: its replies are dropped once the line holds
// no more, and standard error says so once when it begins and once, with a count, when it
// ends, however many replies are lost.
TEST(Process, APeerThatNeverReadsIsReportedOnce) {
    Simulator sim({"--tcp", "0"}, true);
    const int port = portOf(sim.firstLine());
    ASSERT_GT(port, 0);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    Fd connection(fd);
    const int small = 4096;
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    const timeval patienceToSend{30, 0};
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patienceToSend, sizeof patienceToSend), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    std::string chunk;
    while (chunk.size() < 64 * 1024) {
        chunk += "#:&LM31#"; // 8 bytes in, 23 out
    }
    const std::string stallBegins = "the peer is not reading";
    const auto sendChunk = [&] {
        return ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(chunk.size());
    };
    // Until the stall shows (the system buffers a few megabytes first), then as much again.
    int sent = 0;
    for (; sent < 1000 && sim.errors().find(stallBegins) == std::string::npos; ++sent) {
        ASSERT_TRUE(sendChunk()) << "after " << sent << " chunks";
    }
    ASSERT_NE(sim.errors().find(stallBegins), std::string::npos);
    for (int more = 0; more < 40; ++more) {
        ASSERT_TRUE(sendChunk());
    }
    ::shutdown(fd, SHUT_RDWR);

    const std::string errors = awaitAll([&] { return sim.errors(); }, {"were dropped"});
    EXPECT_EQ(linesContaining(errors, stallBegins), 1u) << errors.substr(0, 2000);
    EXPECT_EQ(linesContaining(errors, "were dropped while the peer was not reading"), 1u)
        << errors.substr(0, 2000);
    // These two and the start-up line naming the site.
    EXPECT_LE(std::count(errors.begin(), errors.end(), '\n'), 3) << errors.substr(0, 2000);
    EXPECT_TRUE(std::regex_search(
        errors, std::regex("\\[1\\] [1-9][0-9]* replies \\([1-9][0-9]* bytes\\)")))
        << errors;
}

// Each connection has its own dialect: native, as the tools expect, until it sends the
// alignment query as planetarium drivers do; a command of the tools' own sets makes it
// native again. The trace says which and why.
TEST(Process, EachConnectionChoosesItsDialect) {
    Simulator sim({"--tcp", "0", "--trace", "-"});
    const int port = portOf(sim.firstLine());
    ASSERT_GT(port, 0);
    Fd tool(connectTo(port));
    Fd planetarium(connectTo(port));
    ASSERT_GE(tool.get(), 0);
    ASSERT_GE(planetarium.get(), 0);
    writeAll(planetarium.get(), "\x06:Gg#");
    EXPECT_EQ(readUntil(planetarium.get(), '#'), "P-135*00#");
    writeAll(tool.get(), "#:Gg#");
    EXPECT_EQ(readUntil(tool.get(), '#'), "135*00#");
    writeAll(planetarium.get(), "#:GG#");
    EXPECT_EQ(readUntil(planetarium.get(), '#'), "-09.0#");
    writeAll(planetarium.get(), "#:*V#");
    EXPECT_EQ(readUntil(planetarium.get(), '#'), "MOUNTSIM V1.0#");
    writeAll(planetarium.get(), "#:GG#");
    EXPECT_EQ(readUntil(planetarium.get(), '#'), "+09.0#");

    const std::vector<std::string> lines = {
        "[2] dialect classic: the peer sent the alignment query 0x06",
        "[2] dialect native: the peer sent :*V#, a command of the tools"};
    std::string gathered;
    const std::string trace = awaitAll([&] { return gathered += sim.Output(); }, lines);
    for (const std::string& expected : lines) {
        EXPECT_NE(trace.find(expected), std::string::npos) << expected << " in\n" << trace;
    }
}

// A client that never sends a site gets its GOTOs judged at the simulator's: the start-up line
// names it, and the trace says a refusal is about the horizon there.
TEST(Process, TheSiteIsSaidAtStartAndWhenAGotoIsRefused) {
    Simulator sim({"--tcp", "0", "--trace", "-", "--site", "2.35,48.86"}, true);
    const int port = portOf(sim.firstLine());
    ASSERT_GT(port, 0);
    Fd line(connectTo(port));
    ASSERT_GE(line.get(), 0);
    writeAll(line.get(), ":Gt#");
    EXPECT_EQ(readUntil(line.get(), '#'), "+48*52#");
    writeAll(line.get(), ":Sz000*00#:Sa-10*00#:MS#");
    EXPECT_EQ(readUntil(line.get(), '#'), "111Object Below Horizon#");

    const std::vector<std::string> lines = {
        "-- site 2\u00B021'E 48\u00B052'N\n", "-> [1] :MS#\n",
        "-- [1] GOTO refused: the target (altitude -10.0\u00B0) is below the horizon at "
        "2\u00B021'E 48\u00B052'N\n"};
    std::string gathered;
    const std::string trace = awaitAll([&] { return gathered += sim.Output(); }, lines);
    for (const std::string& expected : lines) {
        EXPECT_NE(trace.find(expected), std::string::npos) << expected << " in\n" << trace;
    }
    EXPECT_EQ(linesContaining(sim.errors(), "mountsim: site 2\u00B021'E 48\u00B052'N"), 1u)
        << sim.errors();
}

TEST(Process, WithoutASiteTheStartUpLineNamesTheStandardOneAndTheOption) {
    Simulator sim({"--pty"}, true);
    ASSERT_FALSE(sim.firstLine().empty());
    const std::string errors = awaitAll([&] { return sim.errors(); }, {"site"});
    EXPECT_EQ(errors, "mountsim: site 135\u00B0E 35\u00B0N (--site LONGITUDE,LATITUDE sets "
                      "another)\n");
}

TEST(Process, DialectOptionHoldsWhateverTheLineSends) {
    Simulator sim({"--tcp", "0", "--dialect", "native"});
    const int port = portOf(sim.firstLine());
    Fd line(connectTo(port));
    ASSERT_GE(line.get(), 0);
    writeAll(line.get(), "\x06:Gg#");
    EXPECT_EQ(readUntil(line.get(), '#'), "P135*00#");
}

TEST(Process, DialectOptionClassicWithoutAlignmentQuery) {
    Simulator sim({"--pty", "--dialect", "classic"});
    const std::string path = sim.firstLine();
    Fd line(::open(path.c_str(), O_RDWR | O_NOCTTY));
    ASSERT_GE(line.get(), 0);
    writeAll(line.get(), ":Gg#");
    EXPECT_EQ(readUntil(line.get(), '#'), "-135*00#");
}

} // namespace
} // namespace mountsim::test
