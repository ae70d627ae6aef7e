// The line keeper: what it makes of the words the tool tells it (the stops of what moves, the
// last word of a clean close), what it writes when they end, on a pseudo-terminal and a TCP line,
// and the keeper as the tool starts it: a process of its own that outlives its tool just long
// enough to stop what the tool set moving.
#include "Keeper.h"
#include "KeeperLink.h"
#include "platform/portnames/DeviceState.h"
#include "testkit/LinkKit.h"
#include "testkit/PtyPair.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using Stops = std::vector<std::string>;

// The words in one piece, then cut after every byte.
Stops AtEndOf(const std::string& told, bool byteByByte = false) {
    TKeeperWords words;
    if (byteByByte)
        for (char c : told)
            words.Take(std::string_view(&c, 1));
    else
        words.Take(told);
    return words.AtEnd();
}

// The slave side of a pseudo-terminal opened as the tool opens its line.
int OpenLine(const PtyPair& pty) {
    return open(pty.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// No descriptor on the slave is left anywhere: the master sees the hang-up.
bool HungUp(const PtyPair& pty, std::chrono::milliseconds limit) {
    return Eventually(
        [&] {
            pollfd p{pty.Master(), 0, 0};
            return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
        },
        limit);
}

// The keeper's work on a thread of this test, the tool's end of the socket in `tool`.
struct KeeperAtWork {
    int ends[2] = {-1, -1};
    int line;
    int toolEnd;
    std::chrono::milliseconds bound;
    TKept kept{};
    std::thread thread;
    std::atomic<bool> done{false};

    explicit KeeperAtWork(int lineFd, int toolEndFd = -1, std::chrono::milliseconds b = 700ms)
        : line(lineFd), toolEnd(toolEndFd), bound(b) {
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
        thread = std::thread([this] {
            kept = KeepLine(ends[1], line, toolEnd, bound);
            done = true;
        });
    }
    void Tell(const std::string& words) const {
        ASSERT_EQ(send(ends[0], words.data(), words.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(words.size()));
    }
    void ToolEnds() {
        close(ends[0]);
        ends[0] = -1;
    }
    ~KeeperAtWork() {
        if (ends[0] >= 0)
            close(ends[0]);
        thread.join();
        close(ends[1]);
    }
};

} // namespace

TEST(KeeperWords, TheLastStopsToldAreWrittenUnlessTheLastWordCame) {
    struct Row {
        const char* what;
        std::string told;
        Stops atEnd;
    };
    const std::string overlong = "stops " + std::string(2000, 'x') + "\n";
    const Row rows[] = {
        {"nothing told", "", {}},
        {"a move", StopsWord({"#:Qn#"}), {"#:Qn#"}},
        {"two directions and a slew",
         StopsWord({"#:Qn#", "#:Qe#", "#:Q#"}),
         {"#:Qn#", "#:Qe#", "#:Q#"}},
        {"each word replaces the one before", StopsWord({"#:Qn#"}) + StopsWord({"#:Q#"}), {"#:Q#"}},
        {"stopped again: at rest", StopsWord({"#:Qn#"}) + StopsWord({}), {}},
        {"the last word of a clean close", StopsWord({"#:Qn#"}) + kLastWord, {}},
        {"nothing counts after the last word", kLastWord + StopsWord({"#:Qn#"}), {}},
        {"a word not ours changes nothing",
         StopsWord({"#:Qn#"}) + "stopsX #:Q#\nhello\n",
         {"#:Qn#"}},
        {"an overlong word is dropped whole", StopsWord({"#:Qe#"}) + overlong, {"#:Qe#"}},
        {"the word after an overlong one counts", overlong + StopsWord({"#:Qw#"}), {"#:Qw#"}},
        {"a word cut off by the end does not count", StopsWord({"#:Qn#"}) + "stops #:Q", {"#:Qn#"}},
        {"the last word cut off does not count", StopsWord({"#:Qs#"}) + "en", {"#:Qs#"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(AtEndOf(row.told), row.atEnd);
        EXPECT_EQ(AtEndOf(row.told, true), row.atEnd);
    }
}

TEST(KeepLine, TheToolGoneWithoutItsLastWordTheStopsGoOutAtOnce) {
    PtyPair pty;
    const int line = OpenLine(pty);
    KeeperAtWork keeper(line);
    keeper.Tell(StopsWord({"#:Qn#"}));
    keeper.Tell(StopsWord({"#:Qn#", "#:Q#"}));
    EXPECT_EQ(pty.ReceiveAll(200ms), "") << "nothing while the tool lives";
    keeper.ToolEnds();
    EXPECT_EQ(pty.Receive(9, 5s), "#:Qn##:Q#");
    EXPECT_TRUE(Eventually([&] { return keeper.done.load(); }, 5s));
    EXPECT_EQ(keeper.kept.stops, (Stops{"#:Qn#", "#:Q#"}));
    EXPECT_TRUE(keeper.kept.written);
    close(line);
}

TEST(KeepLine, AfterTheLastWordNothingIsWritten) {
    PtyPair pty;
    const int line = OpenLine(pty);
    for (const std::string& told :
         {StopsWord({"#:Qn#"}) + kLastWord, std::string(kLastWord), StopsWord({})}) {
        KeeperAtWork keeper(line);
        keeper.Tell(told);
        keeper.ToolEnds();
        EXPECT_TRUE(Eventually([&] { return keeper.done.load(); }, 5s));
        EXPECT_EQ(keeper.kept.stops, Stops{});
    }
    EXPECT_EQ(pty.ReceiveAll(200ms), "");
    close(line);
}

// The tool's end of the socket still open elsewhere (a process it forked holds it): the tool's
// own end, as its process descriptor tells it, is enough.
TEST(KeepLine, TheToolsEndAloneIsEnough) {
    PtyPair pty;
    const int line = OpenLine(pty);
    const int toolEnd = eventfd(0, EFD_CLOEXEC);
    KeeperAtWork keeper(line, toolEnd);
    keeper.Tell(StopsWord({"#:Qe#"}));
    EXPECT_EQ(pty.ReceiveAll(200ms), "");
    const std::uint64_t one = 1;
    ASSERT_EQ(write(toolEnd, &one, sizeof one), 8);
    EXPECT_EQ(pty.Receive(5, 5s), "#:Qe#");
    EXPECT_TRUE(Eventually([&] { return keeper.done.load(); }, 5s));
    close(toolEnd);
    close(line);
}

// A line that takes nothing more (nobody reads the far end): the keeper gives up within its bound.
TEST(KeepLine, ALineThatTakesNothingDoesNotHoldTheKeeper) {
    PtyPair pty;
    const int line = OpenLine(pty);
    // Full when a pause lets no more in: the terminal layer moves what was written on later.
    const std::string block(4096, 'x');
    for (bool took = true; took;) {
        took = false;
        while (write(line, block.data(), block.size()) > 0)
            took = true;
        std::this_thread::sleep_for(50ms);
    }
    KeeperAtWork keeper(line, -1, 300ms);
    keeper.Tell(StopsWord({"#:Qn#"}));
    const auto start = std::chrono::steady_clock::now();
    keeper.ToolEnds();
    EXPECT_TRUE(Eventually([&] { return keeper.done.load(); }, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s); // bound 300 ms; wide margin
    EXPECT_FALSE(keeper.kept.written);
    close(line);
}

// Over TCP the replies nobody read any more must not turn the keeper's close into a reset that
// loses the stop on its way.
TEST(KeepLine, OverTcpTheStopArrivesThoughRepliesWereLeftUnread) {
    TcpFarEnd server;
    const std::string address = server.Address();
    const int port = std::stoi(address.substr(address.rfind(':') + 1));
    const int line = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(line, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    server.Accept();
    server.Send(std::string(20000, 'r'));
    {
        KeeperAtWork keeper(line);
        keeper.Tell(StopsWord({"#:Mn#", "#:Q#"}));
        std::this_thread::sleep_for(100ms); // the replies are in
        keeper.ToolEnds();
        EXPECT_TRUE(Eventually([&] { return keeper.done.load(); }, 5s));
    }
    close(line);
    EXPECT_EQ(server.Receive(9, 5s), "#:Mn##:Q#");
}

// The keeper as the tool starts it: this test program is its own keeper (main below).
TEST(LineKeeper, HasASessionOfItsOwnIgnoresTheClosingSignalsAndEndsOnTheLastWord) {
    PtyPair pty;
    const int line = OpenLine(pty);
    TLineKeeper keeper;
    keeper.Start(fcntl(line, F_DUPFD_CLOEXEC, 3));
    const pid_t pid = keeper.Pid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(getsid(pid), pid);
    EXPECT_EQ(getpgid(pid), pid);
    keeper.Tell({"#:Qn#"});
    // Named as this program, and no other holder of the line to this program.
    EXPECT_TRUE(Eventually([&] {
        char name[16] = {};
        prctl(PR_GET_NAME, name);
        std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r");
        char comm[32] = {};
        if (f != nullptr) {
            [[maybe_unused]] const char* got = std::fgets(comm, sizeof comm, f);
            std::fclose(f);
        }
        return std::string(comm) == std::string(name) + "\n";
    }));
    EXPECT_EQ(DeviceHolder(pty.Path()), "");
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        kill(pid, signal);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "a closing signal ended the keeper";

    keeper.Finish();
    EXPECT_EQ(keeper.Pid(), -1);
    EXPECT_EQ(kill(pid, 0), -1) << "left behind";
    close(line);
    EXPECT_EQ(pty.ReceiveAll(200ms), "");
    EXPECT_TRUE(HungUp(pty, 5s)) << "something still holds the line";
}

// The tool ends without its last word (here a process that starts a keeper and leaves with
// _exit, as a killed one does): the keeper writes the stop told last, says so and ends.
TEST(LineKeeper, WhenItsToolEndsWithoutClosingItStopsWhatMovesAndEnds) {
    PtyPair pty;
    const std::string said = testing::TempDir() + "/keeper_said_" + std::to_string(getpid());
    const pid_t tool = fork();
    if (tool == 0) {
        const int err = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(err, 2);
        const int line = OpenLine(pty);
        TLineKeeper keeper;
        keeper.Start(fcntl(line, F_DUPFD_CLOEXEC, 3));
        keeper.Tell({"#:Qn#"});
        keeper.Tell({"#:Qn#", "#:Q#"});
        _exit(keeper.Pid() > 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(tool, &status, 0), tool);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(pty.Receive(9, 5s), "#:Qn##:Q#");
    EXPECT_TRUE(HungUp(pty, 5s)) << "the keeper did not end";
    std::string text(4096, '\0');
    const int fd = open(said.c_str(), O_RDONLY | O_CLOEXEC);
    text.resize(static_cast<std::size_t>(std::max<ssize_t>(read(fd, text.data(), text.size()), 0)));
    close(fd);
    unlink(said.c_str());
    EXPECT_NE(text.find("ended without closing its line; the line keeper sent #:Qn# #:Q#"),
              std::string::npos)
        << text;
}

int main(int argc, char** argv) {
    if (const auto status = RunAsLineKeeper(argc, argv))
        return *status;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
