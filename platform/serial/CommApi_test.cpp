// The platform calls against a pseudo-terminal (and a loopback TCP peer) standing in for the line.
#include "CommApi.h"
#include "testkit/PtyPair.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

HANDLE OpenCom(const char* name) {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
}

struct Line : ::testing::Test {
    PtyPair pty;
    HANDLE port = INVALID_HANDLE_VALUE;
    void SetUp() override {
        pty.UseAs(7);
        port = OpenCom("COM7");
        ASSERT_NE(port, INVALID_HANDLE_VALUE);
        COMMTIMEOUTS t{MAXDWORD, 0, 1000, 0, 1000};
        SetCommTimeouts(port, &t);
    }
    void TearDown() override {
        if (port != INVALID_HANDLE_VALUE)
            CloseHandle(port);
    }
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
    setenv("COM8", "/nonexistent/tty", 1);
    setenv("COM9", "/dev/null", 1); // exists, but is not a line
    for (const char* name : {"COM8", "COM9", "COM", "LPT1", "COM1x"}) {
        SetLastError(0);
        EXPECT_EQ(OpenCom(name), INVALID_HANDLE_VALUE) << name;
        EXPECT_NE(GetLastError(), 0u) << name;
    }
}

TEST_F(Line, SecondOpenFailsHereAndInAnotherProcess) {
    EXPECT_EQ(OpenCom("COM7"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    pid_t child = fork();
    if (child == 0)
        _exit(OpenCom("COM7") == INVALID_HANDLE_VALUE ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    CloseHandle(port);
    port = OpenCom("COM7"); // free again once closed
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
}

TEST_F(Line, BytesPassUnchangedBothWays) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    DWORD done = 0;
    OVERLAPPED ov{};
    ASSERT_TRUE(WriteFile(port, all.data(), DWORD(all.size()), &done, &ov));
    EXPECT_EQ(done, all.size());
    EXPECT_EQ(pty.Receive(all.size(), 2s), all);

    pty.Send(all);
    std::string got;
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
        std::this_thread::sleep_for(150ms);
        SetCommMask(port, EV_RXCHAR);
    });
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitCommEvent(port, &events, nullptr));
    changer.join();
    EXPECT_EQ(events, 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);

    // More bytes are news again; after a read, what is left is reported.
    pty.Send("c");
    ASSERT_TRUE(WaitCommEvent(port, &events, nullptr));
    EXPECT_EQ(events, EV_RXCHAR);
    EXPECT_EQ(ReadWaiting(), "abc");
}

TEST_F(Line, WaitWithEmptyMaskFailsAtOnce) {
    SetCommMask(port, 0);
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
    EXPECT_FALSE(WaitCommEvent(port, &events, nullptr));
    far.join();
    EXPECT_EQ(events, 0u);
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_REMOVED);
    // And again at once: a dead line never turns into a wait that spins or blocks.
    EXPECT_FALSE(WaitCommEvent(port, &events, nullptr));

    DWORD done = 0;
    OVERLAPPED ov{};
    EXPECT_FALSE(WriteFile(port, "x", 1, &done, &ov));
    EXPECT_NE(GetLastError(), ERROR_IO_PENDING);
}

TEST_F(Line, PseudoTerminalHasNoModemLines) {
    DWORD status = 0;
    EXPECT_FALSE(EscapeCommFunction(port, SETDTR));
    EXPECT_FALSE(GetCommModemStatus(port, &status));
}

TEST_F(Line, StaleHandlesAreRefused) {
    HANDLE old = port;
    CloseHandle(port);
    port = INVALID_HANDLE_VALUE;
    DWORD mask = 0;
    EXPECT_FALSE(GetCommMask(old, &mask));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(old));
}

namespace {

// A loopback TCP peer standing in for a serial server.
struct TcpPeer {
    int listener = -1;
    int peer = -1;
    int port = 0;
    TcpPeer() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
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
    dcb.BaudRate = 4800;
    EXPECT_TRUE(SetCommState(port, &dcb)); // accepted, and meaningless on TCP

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

    close(server.peer);
    server.peer = -1;
    EXPECT_FALSE(WaitCommEvent(port, &events, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_REMOVED);
    EXPECT_FALSE(WriteFile(port, "x", 1, &done, &ov)); // not taken by a connection that is gone
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_REMOVED);
    CloseHandle(port);
}
