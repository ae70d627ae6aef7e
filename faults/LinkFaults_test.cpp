// The serial link alone under a flooding far end: closed again and again mid-flood while the
// window's thread keeps writing, and unplugged with a write under way. No window, so it runs
// under every sanitizer, ThreadSanitizer included.
#include "termlib/comm/Comm.h"
#include "testkit/LinkKit.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace std::chrono_literals;

namespace {

// What the receive handler read, in order, filled on the watcher thread.
struct Reader {
    std::mutex mutex;
    std::string bytes;
    std::atomic<bool> closed{false};
    std::atomic<int> callsAfterClose{0};

    void Bind(TComm& comm) {
        comm.OnCommReceive = [this, &comm](TObject*, std::uint16_t size) {
            if (closed)
                ++callsAfterClose;
            std::string chunk(size, '\0');
            comm.Read(chunk.data(), size);
            std::lock_guard lock(mutex);
            bytes += chunk;
        };
    }
    std::string Bytes() {
        std::lock_guard lock(mutex);
        return bytes;
    }
};

struct LinkFault : ::testing::Test {
    ReportLog reports;
    void SetUp() override {
        std::thread([] {}).join(); // sanitizers start a helper thread with the first thread
    }
    std::vector<std::string> Reports() { return reports.All(); }
};

} // namespace

TEST_F(LinkFault, ClosedFiftyTimesMidFloodWhileWriting) {
    const int threads = ThreadCount();
    const int descriptors = OpenDescriptorCount();
    std::size_t readInAll = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PtyPair line;
        line.UseAs(1);
        TComm comm(nullptr);
        comm.SetFlowControls({});
        Reader reader;
        reader.Bind(comm);
        comm.Open();
        {
            Flood flood(line, 1e6, round % 2 ? FloodBytes::Random : FloodBytes::Printable,
                        static_cast<unsigned>(round), true);
            const auto end = std::chrono::steady_clock::now() + 20ms + round * 7ms;
            while (std::chrono::steady_clock::now() < end) {
                comm.WriteString("#:GR#"); // the far end never reads: its buffer fills slowly
                std::this_thread::sleep_for(1ms);
            }
            comm.Close();
            reader.closed = true;
            flood.Stop();
            // Every byte the component read is the far end's, in order: a prefix of what it sent.
            const std::string sent = flood.Sent();
            const std::string got = reader.Bytes();
            ASSERT_LE(got.size(), sent.size());
            EXPECT_TRUE(sent.compare(0, got.size(), got) == 0);
            readInAll += got.size();
        }
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(reader.callsAfterClose, 0);
        EXPECT_EQ(ThreadCount(), threads);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(Reports(), std::vector<std::string>{});
    EXPECT_GT(readInAll, 500'000u); // about 1 MB/s for 50 rounds of 20 ms to 370 ms
}

TEST_F(LinkFault, UnpluggedMidFloodWithAWriteUnderWay) {
    PtyPair line;
    line.UseAs(1);
    TComm comm(nullptr);
    comm.SetFlowControls({});
    Reader reader;
    reader.Bind(comm);
    comm.Open();
    Flood flood(line, 1e6, FloodBytes::Random, 11, true);
    std::thread unplug([&] {
        // The far end never reads, so the writes below soon wait for room on the line.
        std::this_thread::sleep_for(300ms);
        flood.HangUp();
    });
    const std::string block(4096, 'x');
    // A write the far end leaves hanging for its whole time-out is taken in part (-6) and the
    // next one waits again; on a slow machine that may happen before the unplug.
    std::int32_t code = 0;
    for (int i = 0; i < 2000 && (code == 0 || code == ctfPartialWrite); ++i) {
        try {
            comm.WriteString(block);
        } catch (const ECommReadWriteError& e) {
            code = e.ErrorCode;
        }
    }
    unplug.join();
    EXPECT_EQ(code, ctfLineGone);
    EXPECT_TRUE(Eventually([] { return !ThreadNamed("CommWatch"); }));
    const std::string sent = flood.Sent();
    const std::string got = reader.Bytes();
    ASSERT_LE(got.size(), sent.size());
    EXPECT_TRUE(sent.compare(0, got.size(), got) == 0);

    // Nothing spins on the dead line.
    const double cpu = CpuSeconds();
    std::this_thread::sleep_for(500ms);
    EXPECT_LT(CpuSeconds() - cpu, 0.15);
    EXPECT_THROW(comm.WriteString("#:GR#"), ECommReadWriteError);
    comm.Close();
    EXPECT_FALSE(comm.IsOpen());
    // A read cut off by the hang-up may have been reported; nothing else.
    for (const std::string& r : Reports())
        EXPECT_EQ(r.rfind("入出力エラー ErrorCode = ", 0), 0u) << r;
}
