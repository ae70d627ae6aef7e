// Line settings at the edges: a line left at a speed termios has no name for, and the flow
// limits at the ends of their range. No window, so it runs under every sanitizer.
#include "PresetLine.h"
#include "termlib/comm/CommLine.h"
#include "testkit/PtyPair.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

DCB LineRecord(const TComm& comm) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    EXPECT_TRUE(GetCommState(LineOf(comm).handle, &dcb));
    return dcb;
}

} // namespace

// A speed the driver refuses is lost alone: the settings after it still reach the line.
TEST(SettingFault, ARefusedSpeedLosesOnlyItself) {
    PtyPair line;
    line.UseAs(1);
    ASSERT_TRUE(PresetLine(line.Path(), 1'000'000, true)) << "the pseudo-terminal kept no speed";
    TComm comm(nullptr);
    comm.SetFlowControls({});
    comm.SetBaudRate(14400); // no such speed on Linux
    comm.Open();
    EXPECT_EQ(line.NearEndSettings().c_cflag & CRTSCTS, 0u) << "the handshake stayed on";
    EXPECT_EQ(LineRecord(comm).BaudRate, 1'000'000u);
    // A speed the driver has still goes through afterwards.
    comm.SetBaudRate(4800);
    const termios after = line.NearEndSettings();
    EXPECT_EQ(cfgetospeed(&after), B4800);
    EXPECT_EQ(LineRecord(comm).BaudRate, 4800u);
}

// The XOFF limit is the input queue size less ReceiveNotifySize in 16 bits, whatever the value.
TEST(SettingFault, XoffLimitWrapsInSixteenBitsAtEveryExtreme) {
    PtyPair line;
    line.UseAs(1);
    TComm comm(nullptr);
    comm.SetFlowControls({});
    comm.Open();
    const struct {
        std::int32_t notify;
        WORD xoff;
    } cases[] = {
        {3072, 1024},    {5000, 64632},   {0, 4096},
        {INT_MIN, 4096}, {INT_MAX, 4097}, {INT_MIN + 1, 4095},
    };
    for (const auto& c : cases) {
        comm.SetReceiveNotifySize(c.notify);
        EXPECT_EQ(LineRecord(comm).XoffLim, c.xoff) << c.notify;
    }
}
