// TComm and its watcher against pseudo-terminals standing in for the line.
#include "CommLine.h"
#include "testkit/LinkKit.h"
#include "testkit/PtyPair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// What the receive handler saw, filled on the watcher thread.
struct Received {
    std::mutex mutex;
    std::string bytes;
    std::vector<std::uint16_t> sizes;
    std::thread::id thread;
    std::string Bytes() {
        std::lock_guard lock(mutex);
        return bytes;
    }
};

struct CommOnPty : ::testing::Test {
    PtyPair line;
    TComm comm{nullptr};
    Received received;
    ReportLog reports;

    void SetUp() override {
        // Sanitizers start a helper thread with the first thread; let that happen before counting.
        std::thread([] {}).join();
        line.UseAs(1);
        comm.SetFlowControls({});
        comm.OnCommReceive = [this](TObject* sender, std::uint16_t size) {
            EXPECT_EQ(sender, &comm);
            std::string chunk(size, '\0');
            comm.Read(chunk.data(), size);
            std::lock_guard lock(received.mutex);
            received.bytes += chunk;
            received.sizes.push_back(size);
            received.thread = std::this_thread::get_id();
        };
    }
    void TearDown() override { comm.Close(); }
    std::vector<std::string> Reports() { return reports.All(); }
};

template <typename E> std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return "(nothing raised)";
}

} // namespace

TEST(CommDefaults, PropertiesStartAtTheirDefaults) {
    TComm comm(nullptr);
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(comm.Port(), 1);
    EXPECT_EQ(comm.BaudRate(), 9600);
    EXPECT_EQ(comm.BaudRateUserDefined(), 9600);
    EXPECT_EQ(comm.ByteSize(), cbs8);
    EXPECT_EQ(comm.ParityBits(), cpbNone);
    EXPECT_EQ(comm.StopBits(), csb1);
    EXPECT_EQ(comm.FlowControls(), TCommFlowControls{cfcRtsCts});
    EXPECT_EQ(comm.InQueueSize(), 4096);
    EXPECT_EQ(comm.OutQueueSize(), 4096);
    EXPECT_EQ(comm.ReceiveNotifySize(), 3072);
    EXPECT_EQ(comm.SendNotifySize(), 1024);
    EXPECT_TRUE(comm.EventMask().Empty());
    EXPECT_FALSE(comm.DsrState());
    comm.Close(); // nothing happens
}

TEST(CommFlowControl, FlagWordForEachSet) {
    struct Case {
        TCommFlowControls set;
        DWORD flags; // expected flag word, starting from all ones
    } cases[] = {
        // fBinary|fParity|fAbortOnError kept, RTS enable (0x1000), DTR enable (0x10)
        {{}, 0xFEC0C003 | 0x1000 | 0x10},
        {{cfcRtsCts}, 0xFEC0C003 | DCB_fOutxCtsFlow | 0x2000 | 0x10},
        {{cfcRtsCts, cfcHalfDuplex}, 0xFEC0C003 | DCB_fOutxCtsFlow | 0x3000 | 0x10},
        {{cfcHalfDuplex}, 0xFEC0C003 | DCB_fOutxCtsFlow | 0x3000 | 0x10},
        {{cfcDtrDsr}, 0xFEC0C003 | 0x1000 | DCB_fOutxDsrFlow | 0x20},
        {{cfcXonXoff}, 0xFEC0C003 | 0x1000 | 0x10 | DCB_fOutX | DCB_fInX},
    };
    for (const Case& c : cases) {
        DCB record{};
        record.Flags = 0xFFFFFFFF;
        ApplyFlowControls(record, c.set);
        EXPECT_EQ(record.Flags, c.flags) << int(c.set.ToBits());
        EXPECT_EQ(record.XonChar, 0x11);
        EXPECT_EQ(record.XoffChar, 0x13);
    }
    DCB cleared{};
    ApplyFlowControls(cleared, {});
    EXPECT_EQ(cleared.Flags, DCB_fBinary | DCB_fParity | 0x1000 | 0x10);
}

// Each event of the component against the bit the platform knows it by, in both directions: the
// mask an open port watches, and the events a wake reports to OnCommEvent.
TEST(CommEvents, EachEventTravelsAsItsOwnBitBothWays) {
    struct EventComm : TComm {
        using TComm::DoCommEvent;
        using TComm::TComm;
    };
    const struct {
        TCommEvents event;
        DWORD bit;
    } rows[] = {
        {evRxchar, 0x0001}, {evRxflag, 0x0002}, {evTxempty, 0x0004}, {evCts, 0x0008},
        {evDsr, 0x0010},    {evRlsd, 0x0020},   {evBreak, 0x0040},   {evErr, 0x0080},
        {evRing, 0x0100},   {evPerr, 0x0200},
    };
    PtyPair line;
    line.UseAs(1);
    EventComm comm(nullptr);
    comm.SetFlowControls({});
    std::vector<TCommEventMask> reported;
    comm.OnCommEvent = [&](TObject*, TCommEventMask events) { reported.push_back(events); };

    TCommEventMask all;
    DWORD allBits = 0;
    for (const auto& row : rows) {
        comm.SetEventMask({row.event});
        comm.Open();
        DWORD mask = 0;
        GetCommMask(LineOf(comm).handle, &mask);
        EXPECT_EQ(mask, row.bit | EV_RXCHAR) << int(row.event); // the watcher adds EV_RXCHAR
        reported.clear();
        comm.DoCommEvent(row.bit);
        ASSERT_EQ(reported.size(), 1u) << int(row.event);
        EXPECT_EQ(reported[0], TCommEventMask({row.event})) << int(row.event);
        comm.Close();
        all.Include(row.event);
        allBits |= row.bit;
    }

    comm.SetEventMask(all);
    comm.Open();
    DWORD mask = 0;
    GetCommMask(LineOf(comm).handle, &mask);
    EXPECT_EQ(mask, allBits);
    reported.clear();
    comm.DoCommEvent(EV_CTS | EV_RING | EV_ERR);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], TCommEventMask({evCts, evRing, evErr}));
    comm.Close();
}

TEST_F(CommOnPty, OpenTwiceCloseTwiceAndReopen) {
    const int threads = ThreadCount();
    comm.Open();
    comm.Open(); // does nothing
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_EQ(ThreadCount(), threads + 1); // one watcher
    DWORD mask = 0;
    GetCommMask(LineOf(comm).handle, &mask);
    EXPECT_EQ(mask, EV_RXCHAR);
    comm.Close(); // right after Open, with no traffic at all
    comm.Close();
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(ThreadCount(), threads);

    comm.Open();
    line.Send("again");
    EXPECT_TRUE(Eventually([&] { return received.Bytes() == "again"; }));
}

TEST_F(CommOnPty, UnopenablePortsRaiseOpenErrorAndLeaveNothing) {
    PtyPair other;
    other.UseAs(2);
    setenv("COM4", "/nonexistent/ttyUSB9", 1);
    TComm holder(nullptr);
    holder.SetFlowControls({});
    holder.SetPort(2);
    holder.Open(); // COM2 in use by another component

    const int fds = OpenDescriptorCount();
    const int threads = ThreadCount();
    for (std::uint8_t port : {2, 4}) {
        comm.SetPort(port);
        std::int32_t code = 0;
        try {
            comm.Open();
        } catch (const ECommOpenError& e) {
            code = e.ErrorCode;
            EXPECT_EQ(e.Message(), "オープンエラー ErrorCode = -1");
        }
        EXPECT_EQ(code, -1) << int(port);
        EXPECT_FALSE(comm.IsOpen());
        EXPECT_EQ(OpenDescriptorCount(), fds);
        EXPECT_EQ(ThreadCount(), threads);
    }
    comm.SetPort(1);
    comm.Open();
    EXPECT_TRUE(comm.IsOpen());
}

// What holds the line along with the component hears of it once per open line: after a
// successful open, with the line usable, and before the close lets go of it; a failed open, a
// second Open or Close, nothing.
TEST_F(CommOnPty, OpenedAndClosingAreToldOncePerOpenLine) {
    std::vector<std::string> told;
    comm.OnOpened = [&] {
        const int duplicate = comm.DuplicateLine();
        told.push_back(duplicate >= 0 && write(duplicate, "#", 1) == 1 ? "opened" : "no line");
        close(duplicate);
    };
    comm.OnClosing = [&] { told.push_back(comm.IsOpen() ? "closing" : "closed already"); };
    EXPECT_EQ(comm.DuplicateLine(), -1);
    setenv("COM4", "/nonexistent/ttyUSB9", 1);
    comm.SetPort(4);
    EXPECT_THROW(comm.Open(), ECommOpenError);
    comm.SetPort(1);
    comm.Open();
    comm.Open();
    EXPECT_EQ(line.Receive(1, 5s), "#");
    comm.Close();
    comm.Close();
    EXPECT_EQ(told, (std::vector<std::string>{"opened", "closing"}));
}

TEST_F(CommOnPty, LineSettingsReachTheLine) {
    comm.SetBaudRate(4800);
    comm.Open();
    termios t = line.NearEndSettings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ISTRIP | ICRNL), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);

    comm.SetBaudRate(9600); // applied at once while open
    comm.SetFlowControls({cfcRtsCts});
    t = line.NearEndSettings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);

    comm.SetBaudRateUserDefined(19200); // stored only while BaudRate is not -1
    EXPECT_EQ(cfgetospeed(&(t = line.NearEndSettings())), speed_t(B9600));
    comm.SetBaudRate(-1);
    EXPECT_EQ(cfgetospeed(&(t = line.NearEndSettings())), speed_t(B19200));
    comm.SetBaudRateUserDefined(4800);
    EXPECT_EQ(cfgetospeed(&(t = line.NearEndSettings())), speed_t(B19200));

    // A pseudo-terminal keeps 8 data bits without parity whatever it is told; stop bits show.
    comm.SetStopBits(csb2);
    EXPECT_NE((t = line.NearEndSettings()).c_cflag & CSTOPB, 0u);
    comm.SetStopBits(csb15); // refused by the driver: the line keeps two
    EXPECT_NE((t = line.NearEndSettings()).c_cflag & CSTOPB, 0u);

    comm.SetReceiveNotifySize(5000); // 4096 - 5000 wraps in 16 bits
    comm.SetSendNotifySize(70000);
    DCB dcb{};
    GetCommState(LineOf(comm).handle, &dcb);
    EXPECT_EQ(dcb.XoffLim, 64632);
    EXPECT_EQ(dcb.XonLim, 70000 & 0xFFFF);
}

TEST_F(CommOnPty, PortNumberTakesEffectAtTheNextOpen) {
    PtyPair third;
    third.UseAs(3);
    comm.SetPort(3);
    comm.Open();
    comm.SetPort(1); // stored only
    comm.WriteString("#:GR#");
    EXPECT_EQ(third.Receive(5, 2s), "#:GR#");
    comm.Close();
    comm.Open();
    comm.WriteString("#:GD#");
    EXPECT_EQ(line.Receive(5, 2s), "#:GD#");
}

TEST_F(CommOnPty, WriteLimitsAndClosedPortErrors) {
    const std::string notOpen = "通信が開始されていない。";
    const std::string tooLong = "送信データ長が長すぎる。";
    char byte = 0;
    EXPECT_EQ(MessageOf<ECommError>([&] { comm.WriteString("x"); }), notOpen);
    EXPECT_EQ(MessageOf<ECommError>([&] { comm.WriteString(""); }), notOpen);
    EXPECT_EQ(MessageOf<ECommError>([&] { comm.Read(&byte, 1); }), notOpen);

    comm.Open();
    comm.WriteString(""); // sends nothing, raises nothing
    std::string full(4096, 'a');
    comm.WriteString(full);
    EXPECT_EQ(line.Receive(4096, 3s), full);
    EXPECT_EQ(MessageOf<ECommError>([&] { comm.WriteString(full + "b"); }), tooLong);
    EXPECT_EQ(line.ReceiveAll(100ms), "");
}

TEST_F(CommOnPty, ReceivedBytesReachTheHandlerUnchangedOnTheWatcherThread) {
    comm.Open();
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    line.Send(all);
    ASSERT_TRUE(Eventually([&] { return received.Bytes().size() >= all.size(); }));
    std::lock_guard lock(received.mutex);
    EXPECT_EQ(received.bytes, all);
    EXPECT_NE(received.thread, std::this_thread::get_id());
    std::size_t total = 0;
    for (auto size : received.sizes)
        total += size;
    EXPECT_EQ(total, all.size()); // each Size is exactly what was waiting
}

TEST_F(CommOnPty, AThrowingHandlerIsReportedAndLaterBytesStillArrive) {
    std::atomic<int> calls{0};
    auto reading = comm.OnCommReceive;
    comm.OnCommReceive = [&](TObject* sender, std::uint16_t size) {
        reading(sender, size);
        if (calls++ == 0)
            throw ECommReadWriteError(8);
    };
    comm.Open();
    line.Send("first");
    ASSERT_TRUE(Eventually([&] { return Reports().size() == 1; }));
    EXPECT_EQ(Reports()[0], "入出力エラー ErrorCode = 8");
    line.Send("second");
    EXPECT_TRUE(Eventually([&] { return received.Bytes() == "firstsecond"; }));
    EXPECT_EQ(Reports().size(), 1u);
}

// The far end hangs up while nothing is sent: the watcher does not end in silence. It reports
// the loss once, naming the line and why, and every later write fails as gone without another
// report; the close is clean.
TEST_F(CommOnPty, FarEndHangingUpIsReportedOnceByTheWatcherAndLaterWritesFail) {
    const int threads = ThreadCount();
    comm.Open();
    ASSERT_EQ(ThreadCount(), threads + 1);
    line.HangUp();
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == threads; }));
    EXPECT_EQ(Reports(), std::vector<std::string>{"入出力エラー ErrorCode = -5"});
    EXPECT_TRUE(comm.LineGone());
    EXPECT_EQ(comm.LineGoneDetail(), "COM1: " + line.Path() +
                                         "\nthe line hung up (adapter unplugged, or the far "
                                         "end closed)");
    for (int i = 0; i < 2; ++i) {
        try {
            comm.WriteString("#:GR#");
            ADD_FAILURE() << "the write went through";
        } catch (const ECommReadWriteError& e) {
            // A line that is gone says so, not "error flags 0", which would read as no error.
            EXPECT_EQ(e.ErrorCode, ctfLineGone);
            EXPECT_EQ(e.Detail(), comm.LineGoneDetail());
        }
    }
    EXPECT_EQ(Reports().size(), 1u);
    comm.Close(); // clean, and quick
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_FALSE(comm.LineGone());
}

// A handler bound to the loss is told instead, on the watcher thread, once; nothing is reported.
TEST_F(CommOnPty, ALossHandlerIsToldInsteadOfTheReport) {
    std::atomic<int> told{0};
    std::thread::id thread;
    comm.OnCommLineGone = [&](TObject* sender) {
        EXPECT_EQ(sender, &comm);
        EXPECT_TRUE(comm.LineGone());
        thread = std::this_thread::get_id();
        ++told;
    };
    comm.Open();
    line.HangUp();
    ASSERT_TRUE(Eventually([&] { return told.load() > 0; }));
    comm.Close(); // the watcher has ended: nothing more can be told
    EXPECT_EQ(told.load(), 1);
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_TRUE(Reports().empty());
}

// The far end stops reading: the line's buffer fills, and a write the platform can take only in
// part must be reported, not passed off as sent.
TEST_F(CommOnPty, WriteTakenOnlyInPartRaises) {
    comm.Open();
    const std::string block(4096, 'x');
    std::int32_t code = 0;
    for (int i = 0; i < 200 && code == 0; ++i) {
        try {
            comm.WriteString(block);
        } catch (const ECommReadWriteError& e) {
            code = e.ErrorCode;
        }
    }
    EXPECT_EQ(code, ctfPartialWrite);
}

// A write given a shorter limit of its own gives up within it on a line that takes nothing (its
// output stopped, as by an XOFF), and writes as ever once the line moves again; the time a few
// bytes need is what the line's speed gives.
TEST_F(CommOnPty, AWriteGivenAShortLimitGivesUpWithinIt) {
    comm.SetBaudRate(4800);
    comm.Open();
    EXPECT_EQ(comm.TimeOnTheLine(480), 1000ms);
    EXPECT_EQ(comm.TimeOnTheLine(5), 10ms);
    const int near = DescriptorOn(line.Path(), line.Master());
    tcflow(near, TCOOFF);
    const auto start = std::chrono::steady_clock::now();
    try {
        comm.WriteString("#:Qn#", 100ms);
        ADD_FAILURE() << "the stopped line took it";
    } catch (const ECommReadWriteError& e) {
        EXPECT_EQ(e.ErrorCode, ctfPartialWrite);
    }
    const auto held = std::chrono::steady_clock::now() - start;
    EXPECT_GE(held, 90ms);
    EXPECT_LT(held, 700ms); // the whole send's bound is 2 s
    tcflow(near, TCOON);
    comm.WriteString("#:Qn#", 100ms);
    EXPECT_EQ(line.Receive(5, 5s), "#:Qn#");
    comm.Close();
    EXPECT_EQ(comm.TimeOnTheLine(480), 0ms);
}

TEST_F(CommOnPty, LineFailingUnderAWriteRaises) {
    comm.Open();
    const std::string block(4096, 'x');
    std::thread far([&] {
        std::this_thread::sleep_for(300ms);
        line.HangUp();
    });
    std::int32_t code = 0;
    for (int i = 0; i < 200 && code == 0; ++i) {
        try {
            comm.WriteString(block);
        } catch (const ECommReadWriteError& e) {
            code = e.ErrorCode;
        }
    }
    far.join();
    EXPECT_EQ(code, ctfLineGone);
}

// A transfer the system refuses at its start carries the line's error flags, 0 here, and the
// system's words for why: without them the box would say nothing of the cause.
TEST_F(CommOnPty, ARefusedWriteSaysTheSystemsReason) {
    comm.Open();
    const long page = sysconf(_SC_PAGESIZE);
    void* unreadable = mmap(nullptr, static_cast<std::size_t>(page), PROT_NONE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(unreadable, MAP_FAILED);
    try {
        comm.Write(unreadable, 16);
        ADD_FAILURE() << "nothing raised";
    } catch (const ECommReadWriteError& e) {
        EXPECT_EQ(e.ErrorCode, 0);
        EXPECT_EQ(e.Detail(), std::string("COM1: ") + std::strerror(EFAULT));
    }
    munmap(unreadable, static_cast<std::size_t>(page));
    comm.WriteString("#:GR#"); // the port goes on
    EXPECT_EQ(line.Receive(5, 5s), "#:GR#");
}

// Checks that need a real serial adapter: modem lines and the driver's line-error counters.
// Set QIRA_TEST_DEVICE to the adapter's path (e.g. /dev/ttyUSB0); without it they report as
// skipped.
TEST(CommOnAdapter, ModemLinesFollowThePort) {
    const char* device = std::getenv("QIRA_TEST_DEVICE");
    if (device == nullptr || *device == '\0')
        GTEST_SKIP() << "needs a serial adapter: set QIRA_TEST_DEVICE";
    setenv("COM9", device, 1);
    TComm comm(nullptr);
    comm.SetPort(9);
    comm.SetFlowControls({});
    comm.Open();
    const int fd = DescriptorOn(device);
    ASSERT_GE(fd, 0);
    int bits = 0;
    ASSERT_EQ(ioctl(fd, TIOCMGET, &bits), 0);
    EXPECT_NE(bits & TIOCM_DTR, 0); // raised by Open
    EXPECT_NE(bits & TIOCM_RTS, 0); // held on without flow control
    EXPECT_EQ(comm.DsrState(), (bits & TIOCM_DSR) != 0);
    DWORD errors = 123;
    COMSTAT status{};
    EXPECT_TRUE(ClearCommError(LineOf(comm).handle, &errors, &status));
    EXPECT_EQ(errors, 0u); // the counters were just taken as the baseline
    comm.Close();
}
