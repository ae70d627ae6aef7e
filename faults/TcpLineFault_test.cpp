// A mount behind a serial server: what the network does to the line. A backlog larger than any
// driver queue, a server that closes, one that never reads, one that never answers the connect.
// No window, so it runs under every sanitizer, ThreadSanitizer included.
#include "termlib/comm/Comm.h"
#include "testkit/LinkKit.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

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

// The server closing the connection in order is an unplug: the very next command is reported
// with the code of a line that is gone, not taken and lost.
TEST_F(TcpLineFault, ServerClosingMakesTheNextSendFailAsGone) {
    Connect();
    ASSERT_EQ(CodeOfSend("#:GR#"), 0);
    EXPECT_EQ(server.Receive(5, 5s), "#:GR#");
    server.Close();
    EXPECT_TRUE(Eventually([] { return !ThreadNamed("CommWatch"); }));
    EXPECT_EQ(CodeOfSend("#:Qn#"), ctfLineGone);
    EXPECT_EQ(CodeOfSend("#:Qn#"), ctfLineGone);
    EXPECT_TRUE(reports.All().empty());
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
