// A device's state on a stand-in machine: who holds a pseudo-terminal (a program with it open, a
// uucp lock file in any of its forms; the far end and the program's own keeper do not count), and
// the reasons an open that failed is given.
#include "DeviceState.h"
#include "testkit/FakeDevices.h"
#include "testkit/PtyPair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Named(pid_t pid) {
    return "sleep (PID " + std::to_string(pid) + ")";
}

} // namespace

TEST(DeviceState, HoldersAreProgramsWithTheDeviceOpenOrALiveLockFile) {
    FakeDevices machine;
    PtyPair line;
    const std::string device = line.Path();
    const std::string lockFile = UucpLockFile(device).substr(machine.Root().size());
    EXPECT_EQ(lockFile, "/run/lock/LCK.." + device.substr(device.rfind('/') + 1));
    EXPECT_EQ(CheckDevice(device).state, DeviceState::Ready);
    EXPECT_EQ(DeviceHolder(device), "");

    const pid_t holding = Sleeper(device);
    EXPECT_EQ(DeviceHolder(device), Named(holding));
    const DeviceStatus held = CheckDevice(device);
    EXPECT_EQ(held.state, DeviceState::InUse);
    EXPECT_EQ(StatusText(held), "in use by " + Named(holding));
    // This program's own line keeper holds the line for it.
    CountAsThisProgram(holding);
    EXPECT_EQ(DeviceHolder(device), "");
    EXPECT_EQ(CheckDevice(device).state, DeviceState::Ready);
    NoLongerThisProgram(holding);
    EXPECT_EQ(DeviceHolder(device), Named(holding));
    StopSleeper(holding);
    EXPECT_EQ(DeviceHolder(device), "");

    {
        // The process holding the master side (the simulator, a terminal window) and, as some
        // do, the slave too.
        HoldingProcess farEnd([&] { return open(line.Path().c_str(), O_RDWR | O_NOCTTY) >= 0; });
        ASSERT_TRUE(farEnd.Ready());
        EXPECT_EQ(DeviceHolder(device), "") << "the far end is no competitor";
    }

    // Lock files as terminal programs write them, naming a program that holds nothing else.
    const pid_t other = Sleeper();
    std::int32_t binary = other;
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(other));
    struct Row {
        const char* name;
        std::string content;
        std::string holder;
    };
    const Row rows[] = {
        {"text form, a live program", text, Named(other)},
        {"old binary form, a live program", std::string(reinterpret_cast<char*>(&binary), 4),
         Named(other)},
        {"this program itself", std::to_string(getpid()) + "\n", ""},
        {"a program that is gone", "2147483646\n", ""},
        {"beyond pid_t's range, 2^32 + 1 (cut down, PID 1)", "4294967297\n", ""},
        {"far beyond any range", "99999999999999999999999\n", ""},
        {"no number", "garbage\n", ""},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        machine.AddFile(lockFile, row.content);
        EXPECT_EQ(DeviceHolder(device), row.holder);
        EXPECT_EQ(CheckDevice(device).state,
                  row.holder.empty() ? DeviceState::Ready : DeviceState::InUse);
    }
    StopSleeper(other);
}

TEST(DeviceState, StatusTextOfAFreeOrMissingDevice) {
    PtyPair line;
    EXPECT_EQ(StatusText(CheckDevice("/nonexistent/ttyUSB0")), "not present");
    EXPECT_EQ(StatusText(CheckDevice(line.Path())), "");
    EXPECT_EQ(StatusText(CheckDevice("tcp:127.0.0.1:4001")), "");
}
