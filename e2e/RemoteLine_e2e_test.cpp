// The serial port component over a TCP line, against the simulated controller as the serial
// server's far end.
#include "sim/testkit/SimProcess.h"
#include "termlib/comm/Comm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <regex>
#include <thread>

using namespace std::chrono_literals;

namespace {

struct RemoteLine : ::testing::Test {
    SimProcess sim{MOUNTSIM_PATH, {"--tcp", "0", "--hangup-on", ":GD#"}};
    TComm comm{nullptr};
    std::mutex mutex;
    std::string received;

    void SetUp() override {
        std::string address = sim.FirstLine();
        ASSERT_EQ(address.rfind("tcp:127.0.0.1:", 0), 0u) << address;
        setenv("COM4", address.c_str(), 1);
        comm.SetPort(4);
        comm.SetFlowControls({});
        comm.OnCommReceive = [this](TObject*, std::uint16_t size) {
            std::string chunk(size, '\0');
            comm.Read(chunk.data(), size);
            std::lock_guard lock(mutex);
            received += chunk;
        };
        comm.Open();
    }

    // Sends a command and waits (generously) for an answer ending in `last`.
    std::string Exchange(const std::string& command, char last = '#') {
        {
            std::lock_guard lock(mutex);
            received.clear();
        }
        comm.WriteString(command);
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(mutex);
                if (!received.empty() && received.back() == last)
                    return received;
            }
            std::this_thread::sleep_for(10ms);
        }
        std::lock_guard lock(mutex);
        return received;
    }
};

} // namespace

TEST_F(RemoteLine, QueriesAndSetsCrossTheConnection) {
    comm.SetBaudRate(4800); // accepted and meaningless on TCP
    EXPECT_TRUE(std::regex_match(Exchange("#:GR#"), std::regex(R"(\d\d:\d\d:\d\d#)")));
    EXPECT_EQ(Exchange(":St+36*30#", '1'), "1");
    EXPECT_EQ(Exchange("#:Gt#"), "+36*30#");
}

TEST_F(RemoteLine, TheServerHangingUpIsAnUnplug) {
    comm.WriteString("#:GD#"); // the simulator hangs up on this one
    bool failed = false;
    for (int i = 0; i < 500 && !failed; ++i) {
        std::this_thread::sleep_for(10ms);
        try {
            comm.WriteString("#:GR#");
        } catch (const ECommReadWriteError&) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
    comm.Close(); // the watcher has ended by itself: closing is quick and clean
    EXPECT_FALSE(comm.IsOpen());
}
