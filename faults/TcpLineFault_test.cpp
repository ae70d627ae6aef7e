// A mount behind a serial server: what the network does to the line. A backlog larger than any
// driver queue, a server that closes, one that never reads, one that never answers the connect.
// No window, so it runs under every sanitizer, ThreadSanitizer included.
#include "termlib/comm/Comm.h"
#include "testkit/LinkKit.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The tools' receive step, on the watcher thread: reads what it is told is waiting. Its first
// call can be held up, as an error box holds up the watcher.
struct HeldReader {
    std::mutex mutex;
    std::condition_variable released;
    bool holding = true;
    std::string bytes;
    std::size_t largestSize = 0;

    void Bind(TComm& comm) {
        comm.OnCommReceive = [this, &comm](TObject*, std::uint16_t size) {
            std::unique_lock lock(mutex);
            released.wait(lock, [this] { return !holding; });
            lock.unlock();
            std::string chunk(size, '\0');
            comm.Read(chunk.data(), size);
            lock.lock();
            bytes += chunk;
            largestSize = std::max<std::size_t>(largestSize, size);
        };
    }
    void Release() {
        std::lock_guard lock(mutex);
        holding = false;
        released.notify_all();
    }
    std::size_t Size() {
        std::lock_guard lock(mutex);
        return bytes.size();
    }
};

struct TcpLineFault : ::testing::Test {
    TcpFarEnd server;
    TComm comm{nullptr};
    ReportLog reports;

    void SetUp() override {
        server.UseAs(1);
        comm.SetFlowControls({});
    }
    void TearDown() override { comm.Close(); }
    void Connect() {
        comm.Open();
        server.Accept();
    }
    // The code of the ECommReadWriteError the send raises; 0 when it raises nothing.
    std::int32_t CodeOfSend(const std::string& text) {
        try {
            comm.WriteString(text);
        } catch (const ECommReadWriteError& e) {
            return e.ErrorCode;
        }
        return 0;
    }
};

} // namespace

// More than 64 KiB waiting once the receive step runs again: every byte is still announced and
// read in turn, and the reply that follows arrives.
TEST_F(TcpLineFault, BacklogBeyondSixtyFourKiBIsReadInTurn) {
    HeldReader reader;
    reader.Bind(comm);
    Connect();
    const std::string backlog(200'000, 'a');
    server.Send("b"); // the receive step starts, and is held up
    std::thread far([&] { server.Send(backlog); });
    far.join();
    std::this_thread::sleep_for(100ms); // the whole backlog waits at the near end
    reader.Release();
    server.Send("NEXT#");
    ASSERT_TRUE(Eventually([&] { return reader.Size() == 1 + backlog.size() + 5; }, 20s))
        << reader.Size();
    std::lock_guard lock(reader.mutex);
    EXPECT_EQ(reader.bytes, "b" + backlog + "NEXT#");
    EXPECT_LE(reader.largestSize, comm.InQueueSize());
}

// The server closing the connection in order is an unplug: the watcher reports it at once, with
// the line and the reason, and the next commands fail with the code of a line that is gone, not
// taken and lost.
TEST_F(TcpLineFault, ServerClosingIsReportedAtOnceAndTheNextSendFailsAsGone) {
    Connect();
    ASSERT_EQ(CodeOfSend("#:GR#"), 0);
    EXPECT_EQ(server.Receive(5, 5s), "#:GR#");
    server.Close();
    EXPECT_TRUE(Eventually([&] { return !reports.All().empty(); }));
    EXPECT_EQ(reports.All(), std::vector<std::string>{"入出力エラー ErrorCode = -5"});
    EXPECT_EQ(comm.LineGoneDetail(),
              "COM1: " + server.Address() + "\nthe server closed the connection");
    EXPECT_EQ(CodeOfSend("#:Qn#"), ctfLineGone);
    EXPECT_EQ(CodeOfSend("#:Qn#"), ctfLineGone);
    EXPECT_EQ(reports.All().size(), 1u);
}

// A server that resets the connection: the reason says so.
TEST_F(TcpLineFault, ServerResettingIsReportedAtOnceAsAReset) {
    Connect();
    server.Reset();
    EXPECT_TRUE(Eventually([&] { return !reports.All().empty(); }));
    EXPECT_EQ(reports.All(), std::vector<std::string>{"入出力エラー ErrorCode = -5"});
    EXPECT_EQ(comm.LineGoneDetail(),
              "COM1: " + server.Address() + "\nthe server reset the connection");
    EXPECT_EQ(CodeOfSend("#:Q#"), ctfLineGone);
}

// A server that takes the connection and never reads: once the network's buffers are full, a
// send gives up after a fixed bound (a TCP line has no speed to reckon one from).
TEST_F(TcpLineFault, ServerThatNeverReadsFailsTheSendWithinTheBound) {
    Connect();
    const std::string block(4096, 'x');
    std::int32_t code = 0;
    double seconds = 0;
    for (int i = 0; i < 20'000 && code == 0; ++i) {
        const auto start = Clock::now();
        code = CodeOfSend(block);
        seconds = SecondsSince(start);
    }
    EXPECT_EQ(code, ctfQueueStuck);
    EXPECT_LT(seconds, 4.0); // bound 2 s; a line at 9600 bit/s would have waited 5.3 s
}

// One byte of urgent data (a server or middlebox in telnet mode): it is read as a plain byte, and
// the replies after it still arrive; the watcher neither goes blind nor spins.
TEST_F(TcpLineFault, UrgentDataIsReadInlineAndRepliesStillArrive) {
    HeldReader reader;
    reader.Bind(comm);
    reader.Release();
    Connect();
    server.SendUrgent('\xFF');
    server.Send("12:34:56#");
    ASSERT_TRUE(Eventually([&] { return reader.Size() == 10; })) << reader.Size();
    std::lock_guard lock(reader.mutex);
    EXPECT_EQ(reader.bytes, "\xFF"
                            "12:34:56#");
}

// A host that drops packets: START gives up within the connect bound with the usual open error.
TEST_F(TcpLineFault, ConnectToAHostThatNeverAnswersGivesUpWithinTheBound) {
    TcpFarEnd silent(0);
    silent.UseAs(1);
    // With backlog 0 the one connection waiting fills the queue; later SYNs are dropped.
    TComm first(nullptr);
    first.Open();
    const auto start = Clock::now();
    try {
        comm.Open();
        FAIL() << "the connect went through";
    } catch (const ECommOpenError& e) {
        EXPECT_EQ(e.ErrorCode, -1);
    }
    EXPECT_LT(SecondsSince(start), 4.5); // bound 3 s; it was 5 s, the lookup unbounded
    EXPECT_FALSE(comm.IsOpen());
}

// A server named by a host name whose resolver never answers: START gives up within the same
// bound, lookup included. Needs network and mount namespaces of its own (root).
TEST(TcpLineName, ALookupNoResolverAnswersGivesUpWithinTheBound) {
    Program probe(OPEN_PROBE_PATH, {"--silent-resolver"}, {"COM1=tcp:mount.example.net:4001"});
    const std::string said = probe.ReadLine(30s);
    if (probe.ExitStatus(30s) == 77)
        GTEST_SKIP() << said;
    const auto blank = said.find(' ');
    ASSERT_NE(blank, std::string::npos) << said;
    EXPECT_EQ(said.substr(blank + 1), "オープンエラー ErrorCode = -1");
    EXPECT_LT(std::stol(said.substr(0, blank)), 6000) << said; // bound 3 s; unbounded, 30 s
}

// A host name whose first address swallows every packet (an IPv6 address without a way there):
// the next address gets its turn after a short head start, and START connects within the bound.
TEST(TcpLineName, AnAddressThatNeverAnswersDoesNotHoldBackTheNext) {
    Program probe(OPEN_PROBE_PATH, {"--black-hole-first"}, {"COM1=tcp:mount.test:4001"});
    const std::string said = probe.ReadLine(30s);
    if (probe.ExitStatus(30s) == 77)
        GTEST_SKIP() << said;
    const auto blank = said.find(' ');
    ASSERT_NE(blank, std::string::npos) << said;
    EXPECT_EQ(said.substr(blank + 1), "opened");
    EXPECT_LT(std::stol(said.substr(0, blank)), 2000) << said; // head start 250 ms
}

// A name server that cannot answer just now: the user is told so, not "no such host".
TEST(TcpLineName, ALookupThatFailsForNowSaysSo) {
    Program probe(OPEN_PROBE_PATH, {"--failing-resolver"}, {"COM1=tcp:mount.example.net:4001"});
    const std::string why = probe.ReadLine(30s);
    const std::string said = probe.ReadLine(30s);
    if (probe.ExitStatus(30s) == 77)
        GTEST_SKIP() << why;
    EXPECT_NE(why.find("could not be looked up just now (try again)"), std::string::npos) << why;
    EXPECT_NE(said.find("オープンエラー ErrorCode = -1"), std::string::npos) << said;
}

namespace {

enum class Traffic { Sending, Idle };

struct VanishedServer : ::testing::TestWithParam<Traffic> {};

} // namespace

// The server vanishes without a word: within seconds the line counts as gone, whether commands
// (the jog stop among them) keep being sent or the line is idle. It took a quarter of an hour.
TEST_P(VanishedServer, IsNoticedWithinSeconds) {
    FarNetwork far;
    if (!far.Ready())
        GTEST_SKIP() << "needs root and ip(8) with veth and network namespaces";
    setenv("COM1", far.Address().c_str(), 1);
    TComm comm(nullptr);
    comm.SetFlowControls({});
    ReportLog reports;
    comm.Open();
    far.Accept();
    comm.WriteString("#:GR#");
    ASSERT_EQ(far.Receive(), "#:GR#");
    far.Vanish();
    const auto start = Clock::now();
    std::int32_t code = 0;
    if (GetParam() == Traffic::Idle) { // the watcher hears it, with nothing sent
        EXPECT_TRUE(Eventually([] { return !ThreadNamed("CommWatch"); }, 30s));
    }
    while (code == 0 && SecondsSince(start) < 30) {
        try {
            comm.WriteString("#:Qn#");
            std::this_thread::sleep_for(200ms);
        } catch (const ECommReadWriteError& e) {
            code = e.ErrorCode;
        }
    }
    const double seconds = SecondsSince(start);
    std::cout << "line gone noticed after " << seconds << " s\n";
    EXPECT_EQ(code, ctfLineGone);
    EXPECT_LT(seconds, 20.0); // about 8 s by design
    comm.Close();
}

INSTANTIATE_TEST_SUITE_P(Faults, VanishedServer, ::testing::Values(Traffic::Sending, Traffic::Idle),
                         [](const auto& info) {
                             return info.param == Traffic::Sending ? "Sending" : "Idle";
                         });
