// The platform calls against a pseudo-terminal (and a loopback TCP peer) standing in for the line.
#include "CommApi.h"
#include "platform/portnames/PortMap.h"
#include "testkit/FakeDevices.h"
#include "testkit/LinkKit.h"
#include "testkit/PtyPair.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Asks in the one form CreateFileA accepts: read and write access together, share mode 0,
// OPEN_EXISTING. Anything else fails with ERROR_INVALID_PARAMETER before the name is even looked
// up.
HANDLE OpenCom(const char* name) {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
}

// Waits until `count` bytes are waiting on the port; false when they did not come within 5 s.
bool InQueueReaches(HANDLE port, DWORD count) {
    // 500 rounds of 10 ms make up the 5 s. The count must match exactly, so a queue holding more
    // than `count` runs into the limit too, and a count of 0 waits for an empty queue.
    for (int i = 0; i < 500; ++i) {
        COMSTAT st{};
        DWORD errors = 0;
        if (ClearCommError(port, &errors, &st) && st.cbInQue == count)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Bytes that wait are dropped by a purge of the input; what comes after is read as usual.
void PurgeDropsWhatWaits(HANDLE port, const std::function<void(const char*)>& send) {
    // The five bytes must have arrived before the purge. Otherwise it could run on an empty queue
    // and "stale" would turn up afterwards in front of "new".
    send("stale");
    ASSERT_TRUE(InQueueReaches(port, 5));
    ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR));
    EXPECT_TRUE(InQueueReaches(port, 0));
    send("new");
    ASSERT_TRUE(InQueueReaches(port, 3));
    // One byte more than is read, and zeroed, so the text is terminated for EXPECT_STREQ.
    char got[4] = {};
    DWORD done = 0;
    EXPECT_TRUE(ReadFile(port, got, 3, &done, nullptr));
    EXPECT_STREQ(got, "new");
}

// An open port COM7 on a fresh pseudo-terminal for each test, so no bytes, mask or time-outs carry
// over from one test to the next.
struct Line : ::testing::Test {
    PtyPair pty;
    HANDLE port = INVALID_HANDLE_VALUE;
    void SetUp() override {
        // Must come before the open, which looks up at that moment what COM7 stands for.
        pty.UseAs(7);
        port = OpenCom("COM7");
        ASSERT_NE(port, INVALID_HANDLE_VALUE);
        // A total time-out is multiplier times byte count plus constant: 0 * n + 1000 gives 1000
        // ms for a read or a write of any size. A test that goes wrong therefore ends instead of
        // hanging in a transfer.
        COMMTIMEOUTS t{MAXDWORD, 0, 1000, 0, 1000};
        SetCommTimeouts(port, &t);
    }
    void TearDown() override {
        // A test that closes the port itself sets it to INVALID_HANDLE_VALUE, so it is not closed
        // twice. A failed open in SetUp ends here as well.
        if (port != INVALID_HANDLE_VALUE)
            CloseHandle(port);
    }
    // Asks for exactly as many bytes as the queue count gives, so the read has nothing to wait
    // for. With an empty queue it is a read of 0 bytes, which must succeed too, and the result is
    // "".
    std::string ReadWaiting() {
        COMSTAT st{};
        DWORD errors = 0;
        EXPECT_TRUE(ClearCommError(port, &errors, &st));
        std::string bytes(st.cbInQue, '\0');
        DWORD done = 0;
        EXPECT_TRUE(ReadFile(port, bytes.data(), st.cbInQue, &done, nullptr));
        bytes.resize(done);
        return bytes;
    }
};

} // namespace

TEST(OpenDevice, NamesThatDoNotLeadToALineFail) {
    // COM8 and COM9 are proper names that fail at the device; the other three fail at the name,
    // before any device is looked for.
    setenv("COM8", "/nonexistent/tty", 1);
    setenv("COM9", "/dev/null", 1); // exists, but is not a line
    for (const char* name : {"COM8", "COM9", "COM", "LPT1", "COM1x"}) {
        // Cleared for each name, so a code left by the previous round cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(OpenCom(name), INVALID_HANDLE_VALUE) << name;
        EXPECT_NE(GetLastError(), 0u) << name;
    }
}

// Why an open failed, as the error box and standard error show it, and the code the caller sees.
TEST(OpenDevice, AFailureSaysWhichLineAndWhy) {
    // A port bound but not listening refuses connections.
    const int unheard = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(unheard, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t length = sizeof a;
    getsockname(unheard, reinterpret_cast<sockaddr*>(&a), &length);
    struct Row {
        std::string device;
        std::string why;
        DWORD error;
    };
    const Row rows[] = {
        {"/nonexistent/tty", "not present", ERROR_FILE_NOT_FOUND},
        {"/dev/null", "not a serial line", ERROR_INVALID_PARAMETER},
        {"tcp:127.0.0.1:" + std::to_string(ntohs(a.sin_port)), "Connection refused",
         ERROR_FILE_NOT_FOUND},
    };
    std::FILE* caught = std::tmpfile();
    const int saved = dup(2);
    dup2(fileno(caught), 2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.device);
        setenv("COM5", row.device.c_str(), 1);
        EXPECT_EQ(OpenCom("COM5"), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), row.error);
        EXPECT_EQ(OpenFailureDetail(), "COM5: " + row.device + "\n" + row.why);
    }
    dup2(saved, 2);
    close(saved);
    close(unheard);
    unsetenv("COM5");

    std::string said(4096, '\0');
    said.resize(pread(fileno(caught), said.data(), said.size(), 0));
    std::fclose(caught);
    std::string expected;
    for (const Row& row : rows)
        expected += std::string(program_invocation_short_name) + ": COM5: " + row.device + ": " +
                    row.why + "\n";
    EXPECT_EQ(said, expected);
}

// A variable is held to what a ports-file line is: one that cannot be a port is refused with the
// reason, and nothing is opened. The resolver alone would take port 69615 for 4079.
TEST(OpenDevice, AVariableThatCannotBeAPortIsRefusedAndSaysWhy) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    const std::string wrapped = "tcp:127.0.0.1:" + std::to_string(ntohs(a.sin_port) + 65536);
    struct Row {
        std::string value, why;
    };
    const Row rows[] = {
        {wrapped, "the TCP port must be a number from 1 to 65535"},
        {"tcp:mount", "expected tcp:HOST:PORT"},
        {"tcp::4001", "expected tcp:HOST:PORT"},
        {"ttyUSB0", "the path must be absolute or tcp:HOST:PORT"},
        {"/dev/tty\x1b[2J", "the path holds a control character"},
    };
    CaughtStderr err;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        setenv("COM5", row.value.c_str(), 1);
        EXPECT_EQ(OpenCom("COM5"), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(OpenFailureDetail(), "COM5: the variable COM5=" + Printable(row.value) +
                                           " cannot be used: " + row.why);
    }
    unsetenv("COM5");
    pollfd p{listener, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 200), 0) << "a connection came";
    close(listener);
    EXPECT_NE(err.Text().find("COM5: the variable COM5=" + wrapped + " cannot be used: "),
              std::string::npos);
}

// A refused open takes nothing with it: once the holder has gone, the line opens again, for
// another program as for this one. Root ignores the exclusive flag a refusal could leave behind,
// so as root the test runs in a child as user nobody.
TEST(OpenDevice, ARefusalLeavesTheLineFreeOnceItsHolderHasGone) {
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(said[0]);
        auto fail = [&](std::string what, bool ours = true) {
            const std::string text = ours ? what + ": " + OpenFailureDetail() : what;
            [[maybe_unused]] ssize_t n = write(said[1], text.data(), text.size());
            _exit(1);
        };
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            fail("cannot become user nobody", false);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2); // the refusal is said on standard error
        PtyPair pty;      // made by this user, so that it may open the device
        pty.UseAs(7);
        const pid_t holder = Sleeper(pty.Path());
        if (OpenCom("COM7") != INVALID_HANDLE_VALUE)
            fail("opened while another program held the line");
        StopSleeper(holder);
        const pid_t other = fork();
        if (other == 0) {
            const HANDLE theirs = OpenCom("COM7");
            if (theirs == INVALID_HANDLE_VALUE)
                _exit(1);
            CloseHandle(theirs);
            _exit(0);
        }
        int status = 0;
        waitpid(other, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            fail("another program cannot open the line its holder left", false);
        const HANDLE port = OpenCom("COM7");
        if (port == INVALID_HANDLE_VALUE)
            fail("cannot open the line its holder left");
        CloseHandle(port);
        _exit(0);
    }
    close(said[1]);
    std::string why(4096, '\0');
    const ssize_t n = read(said[0], why.data(), why.size());
    why.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    close(said[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << why << " (status " << status << ")";
}

TEST_F(Line, SecondOpenFailsHereAndInAnotherProcess) {
    EXPECT_EQ(OpenCom("COM7"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // The holder is the test process itself, which the search for holders skips, so there is no
    // program name to show.
    EXPECT_EQ(OpenFailureDetail(), "COM7: " + pty.Path() + "\nin use by another program");
    pid_t child = fork();
    // Exit status 0 means the open was refused. _exit keeps the child from running the test
    // program's exit handlers and from flushing output buffers copied from the parent.
    if (child == 0)
        _exit(OpenCom("COM7") == INVALID_HANDLE_VALUE ? 0 : 1);
    int status = 0;
    // The child inherited the open descriptor, and a flock() can last as long as a copy of it is
    // open. So the child must be gone before the port is closed and opened again.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    CloseHandle(port);
    port = OpenCom("COM7"); // free again once closed
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
}

// The duplicate is the line itself, for a process of the program's own to hold: it reaches the
// far end, also once the port is closed, and nothing else the program runs inherits it.
TEST_F(Line, ADuplicateReachesTheLineAfterThePortHasClosed) {
    const int duplicate = DuplicateLine(port);
    ASSERT_GE(duplicate, 3);
    EXPECT_EQ(fcntl(duplicate, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    ASSERT_EQ(write(duplicate, "#:Qn#", 5), 5);
    EXPECT_EQ(pty.Receive(5, 5s), "#:Qn#");
    CloseHandle(port);
    port = INVALID_HANDLE_VALUE;
    ASSERT_EQ(write(duplicate, "#:Q#", 4), 4);
    EXPECT_EQ(pty.Receive(4, 5s), "#:Q#");
    close(duplicate);

    SetLastError(0);
    EXPECT_EQ(DuplicateLine(INVALID_HANDLE_VALUE), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Line, BytesPassUnchangedBothWays) {
    std::string all;
    // Every byte value, among them CR, LF, XON, XOFF and the interrupt character, which a terminal
    // that is not raw would translate, swallow or act on.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    DWORD done = 0;
    OVERLAPPED ov{};
    ASSERT_TRUE(WriteFile(port, all.data(), DWORD(all.size()), &done, &ov));
    EXPECT_EQ(done, all.size());
    EXPECT_EQ(pty.Receive(all.size(), 2s), all);

    pty.Send(all);
    std::string got;
    // The bytes may arrive in several parts, so they are collected for up to 100 rounds of 5 ms,
    // ending early once all 256 are there.
    for (int i = 0; i < 100 && got.size() < all.size(); ++i) {
        got += ReadWaiting();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(got, all);
}

TEST_F(Line, WaitReportsNewBytesOnceAndEndsOnMaskChange) {
    SetCommMask(port, EV_RXCHAR);
    pty.Send("ab");
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(port, &events, nullptr));
    EXPECT_EQ(events, EV_RXCHAR);

    // The same unread bytes are not news: the next wait blocks until the mask changes.
    std::thread changer([&] {
        // Gives the main thread time to be inside the wait. Setting the mask it already has is
        // enough to end that wait.
        std::this_thread::sleep_for(150ms);
        SetCommMask(port, EV_RXCHAR);
    });
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitCommEvent(port, &events, nullptr));
    changer.join();
    EXPECT_EQ(events, 0u);
    // The bound is below the changer's 150 ms because its sleep may begin before `start` is taken.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);

    // More bytes are news again; after a read, what is left is reported.
    pty.Send("c");
    ASSERT_TRUE(WaitCommEvent(port, &events, nullptr));
    EXPECT_EQ(events, EV_RXCHAR);
    // Waiting reports bytes but takes none: "ab" from the first report is still queued ahead of
    // "c".
    EXPECT_EQ(ReadWaiting(), "abc");
}

TEST_F(Line, WaitWithEmptyMaskFailsAtOnce) {
    SetCommMask(port, 0);
    // A value no call would leave there, so the check below shows that the failing call empties
    // the event word.
    DWORD events = 123;
    EXPECT_FALSE(WaitCommEvent(port, &events, nullptr));
    EXPECT_EQ(events, 0u);
}

TEST_F(Line, HangUpEndsTheWaitAndFailsTransfers) {
    SetCommMask(port, EV_RXCHAR);
    std::thread far([&] {
        std::this_thread::sleep_for(50ms);
        pty.HangUp();
    });
    DWORD events = 0;
    EXPECT_EQ(LineLossDetail(port), ""); // there, so far
    EXPECT_FALSE(WaitCommEvent(port, &events, nullptr));
    far.join();
    EXPECT_EQ(events, 0u);
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_REMOVED);
    // Which line, and why, for the box that tells it.
    EXPECT_EQ(LineLossDetail(port),
              "COM7: " + pty.Path() +
                  "\nthe line hung up (adapter unplugged, or the far end closed)");
    // And again at once: a dead line never turns into a wait that spins or blocks.
    EXPECT_FALSE(WaitCommEvent(port, &events, nullptr));

    DWORD done = 0;
    OVERLAPPED ov{};
    EXPECT_FALSE(WriteFile(port, "x", 1, &done, &ov));
    EXPECT_NE(GetLastError(), ERROR_IO_PENDING);
}

// A transfer the line cannot finish at once: the total time-out completes it with what came, and
// without one it waits for the rest or for a purge that aborts it.
TEST_F(Line, PendingReadEndsByTimeOutByTheRestOrByAbort) {
    OVERLAPPED ov{};
    char buffer[8] = {};
    DWORD done = 0;
    // 0 * 8 + 300 gives the eight-byte read 300 ms in total. The interval time-out of 0 is unused,
    // so a pause after "abc" does not end the read early.
    COMMTIMEOUTS total{0, 0, 300, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &total));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(ReadFile(port, buffer, sizeof buffer, &done, &ov));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    pty.Send("abc");
    EXPECT_TRUE(GetOverlappedResult(port, &ov, &done, TRUE));
    // Three of eight bytes do not complete the read; it holds out until the time-out and then
    // succeeds with done = 3.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
    EXPECT_EQ(std::string(buffer, done), "abc");

    // All zero means no time-out, so from here on only the missing bytes or an abort can end a
    // read.
    COMMTIMEOUTS none{};
    ASSERT_TRUE(SetCommTimeouts(port, &none));
    // The record still carries the finished transfer's state, so it is zeroed before each new one.
    ov = OVERLAPPED{};
    ASSERT_FALSE(ReadFile(port, buffer, 4, &done, &ov));
    // Without waiting this only asks. The read stays pending, and the same record completes below
    // once "defg" is there.
    EXPECT_FALSE(GetOverlappedResult(port, &ov, &done, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    pty.Send("defg");
    EXPECT_TRUE(GetOverlappedResult(port, &ov, &done, TRUE));
    EXPECT_EQ(std::string(buffer, done), "defg");

    ov = OVERLAPPED{};
    ASSERT_FALSE(ReadFile(port, buffer, 4, &done, &ov));
    std::thread purger([&] {
        std::this_thread::sleep_for(50ms);
        PurgeComm(port, PURGE_RXABORT);
    });
    EXPECT_FALSE(GetOverlappedResult(port, &ov, &done, TRUE));
    purger.join();
    // The last error is kept per thread, so the purger's own calls cannot have changed it.
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
}

TEST_F(Line, PurgeDropsWhatWaits) {
    PurgeDropsWhatWaits(port, [&](const char* bytes) { pty.Send(bytes); });
}

TEST_F(Line, PseudoTerminalHasNoModemLines) {
    DWORD status = 0;
    EXPECT_FALSE(EscapeCommFunction(port, SETDTR));
    EXPECT_FALSE(GetCommModemStatus(port, &status));
}

// Every configuration call refuses a record it was not given, and a handle that is no port.
TEST_F(Line, CallsRefuseAMissingRecordAndAStaleHandle) {
    // Each entry takes the handle and whether to pass a record, so one table serves both passes:
    // no record on an open port, then a good record on a closed one.
    const std::function<BOOL(HANDLE, bool)> calls[] = {
        [](HANDLE h, bool given) {
            COMMTIMEOUTS t{};
            return GetCommTimeouts(h, given ? &t : nullptr);
        },
        [](HANDLE h, bool given) {
            COMMTIMEOUTS t{MAXDWORD, 0, 1000, 0, 1000};
            return SetCommTimeouts(h, given ? &t : nullptr);
        },
        [](HANDLE h, bool given) {
            DCB d{};
            return GetCommState(h, given ? &d : nullptr);
        },
        [](HANDLE h, bool given) {
            // A record the line accepts, so that the later failure can only come from the handle.
            DCB d{};
            d.DCBlength = sizeof d;
            d.BaudRate = 9600;
            d.Flags = DCB_fBinary;
            d.ByteSize = 8;
            return SetCommState(h, given ? &d : nullptr);
        },
        [](HANDLE h, bool given) {
            DWORD m = 0;
            return GetCommMask(h, given ? &m : nullptr);
        },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(calls[i](port, true));
        EXPECT_FALSE(calls[i](port, false));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_FALSE(GetCommModemStatus(port, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Keeps the value to use after the close, while `port` is reset so that TearDown leaves it
    // alone.
    HANDLE old = port;
    CloseHandle(port);
    port = INVALID_HANDLE_VALUE;
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        SetLastError(0);
        EXPECT_FALSE(calls[i](old, true));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    DWORD value = 0;
    // Checked on the closed handle only. The two modem-line calls fail on an open pseudo-terminal
    // as well, so here the error code is what counts. A second close must be refused too.
    const std::function<BOOL()> others[] = {
        [&] { return SetupComm(old, 4096, 4096); },
        [&] { return PurgeComm(old, PURGE_RXCLEAR); },
        [&] { return SetCommMask(old, EV_RXCHAR); },
        [&] { return ClearCommError(old, nullptr, nullptr); },
        [&] { return EscapeCommFunction(old, SETDTR); },
        [&] { return GetCommModemStatus(old, &value); },
        [&] { return CloseHandle(old); },
    };
    for (std::size_t i = 0; i < std::size(others); ++i) {
        SCOPED_TRACE(i);
        SetLastError(0);
        EXPECT_FALSE(others[i]());
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

namespace {

// A loopback TCP peer standing in for a serial server.
struct TcpPeer {
    // -1 stands for no socket; the destructor closes `peer` only when one was accepted and not yet
    // given up.
    int listener = -1;
    int peer = -1;
    int port = 0;
    TcpPeer() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The kernel completes connections into this queue by itself, so the port can be opened
        // first and Accept called afterwards on the same thread.
        listen(listener, 1);
        socklen_t len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~TcpPeer() {
        if (peer >= 0)
            close(peer);
        close(listener);
    }
    void Accept() { peer = accept(listener, nullptr, nullptr); }
};

} // namespace

TEST(TcpLine, CarriesBytesAndTreatsPeerCloseAsUnplug) {
    TcpPeer server;
    setenv("COM6", ("tcp:127.0.0.1:" + std::to_string(server.port)).c_str(), 1);
    HANDLE port = OpenCom("COM6");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    server.Accept();

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(port, &dcb));
    EXPECT_EQ(dcb.BaudRate, 0u); // the server's speed applies
    dcb.BaudRate = 4800;
    EXPECT_TRUE(SetCommState(port, &dcb)); // accepted, and meaningless on TCP
    // A record a terminal could not take is refused here too.
    DCB fourBits = dcb;
    fourBits.ByteSize = 4;
    EXPECT_FALSE(SetCommState(port, &fourBits));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // No modem lines and no break.
    DWORD modem = 0;
    EXPECT_FALSE(GetCommModemStatus(port, &modem));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    for (DWORD function : {SETDTR, CLRRTS, SETBREAK}) {
        EXPECT_FALSE(EscapeCommFunction(port, function));
        EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    }

    DWORD done = 0;
    OVERLAPPED ov{};
    ASSERT_TRUE(WriteFile(port, "#:GR#", 5, &done, &ov));
    char got[8] = {};
    ASSERT_EQ(recv(server.peer, got, 5, MSG_WAITALL), 5);
    EXPECT_STREQ(got, "#:GR#");

    SetCommMask(port, EV_RXCHAR);
    send(server.peer, "12:00:00#", 9, 0);
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(port, &events, nullptr));
    EXPECT_EQ(events, EV_RXCHAR);
    char reply[16] = {};
    ASSERT_TRUE(ReadFile(port, reply, 9, &done, nullptr));
    EXPECT_STREQ(reply, "12:00:00#");
    PurgeDropsWhatWaits(
        port, [&](const char* bytes) { send(server.peer, bytes, std::strlen(bytes), 0); });

    close(server.peer);
    server.peer = -1;
    EXPECT_FALSE(WaitCommEvent(port, &events, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_REMOVED);
    EXPECT_EQ(LineLossDetail(port), "COM6: tcp:127.0.0.1:" + std::to_string(server.port) +
                                        "\nthe server closed the connection");
    EXPECT_FALSE(WriteFile(port, "x", 1, &done, &ov)); // not taken by a connection that is gone
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_REMOVED);
    CloseHandle(port);
}
