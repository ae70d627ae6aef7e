#include "platform/serial/internal/LineSettings.h"
#include "platform/serial/internal/Objects.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

using namespace commapi;

namespace {

DCB Record(DWORD speed, BYTE size, BYTE parity, BYTE stop, DWORD flags = DCB_fBinary) {
    DCB d{};
    d.DCBlength = sizeof d;
    d.BaudRate = speed;
    d.ByteSize = size;
    d.Parity = parity;
    d.StopBits = stop;
    d.Flags = flags;
    SetDcbDtrControl(d, DTR_CONTROL_ENABLE);
    SetDcbRtsControl(d, RTS_CONTROL_ENABLE);
    d.XonChar = 0x11;
    d.XoffChar = 0x13;
    return d;
}

termios Raw() {
    termios t{};
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    return t;
}

} // namespace

TEST(LineSettings, FramingReachesTheControlFlags) {
    struct Case {
        DCB dcb;
        speed_t speed;
        tcflag_t set;   // c_cflag bits that must be on
        tcflag_t clear; // and off
    } cases[] = {
        {Record(9600, 8, NOPARITY, ONESTOPBIT), B9600, CS8, PARENB | CSTOPB | CRTSCTS},
        {Record(4800, 8, NOPARITY, ONESTOPBIT), B4800, CS8, PARENB | CSTOPB},
        {Record(19200, 7, EVENPARITY, ONESTOPBIT), B19200, CS7 | PARENB, PARODD | CMSPAR},
        {Record(9600, 7, ODDPARITY, TWOSTOPBITS), B9600, CS7 | PARENB | PARODD | CSTOPB, CMSPAR},
        {Record(9600, 6, MARKPARITY, ONESTOPBIT), B9600, CS6 | PARENB | PARODD | CMSPAR, 0},
        {Record(9600, 5, SPACEPARITY, ONESTOPBIT), B9600, CS5 | PARENB | CMSPAR, PARODD},
    };
    for (const Case& c : cases) {
        termios t = Raw();
        ASSERT_TRUE(ApplyDcb(c.dcb, t, 0)) << c.dcb.BaudRate;
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & c.set, c.set) << int(c.dcb.ByteSize) << int(c.dcb.Parity);
        EXPECT_EQ(t.c_cflag & c.clear, 0u) << int(c.dcb.ByteSize) << int(c.dcb.Parity);
        EXPECT_EQ(t.c_cflag & CSIZE, c.set & CSIZE);
        // Raw stays raw: no stripping, no translation, no echo.
        EXPECT_EQ(t.c_iflag & (ISTRIP | ICRNL | INLCR | IGNCR | IXANY), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);

        DCB back = Record(0, 0, 0, 0);
        ReadDcb(t, back);
        EXPECT_EQ(back.BaudRate, c.dcb.BaudRate);
        EXPECT_EQ(back.ByteSize, c.dcb.ByteSize);
        EXPECT_EQ(back.Parity, c.dcb.Parity);
        EXPECT_EQ(back.StopBits, c.dcb.StopBits);
    }
}

TEST(LineSettings, FlowControlGoesWhereTheDriverLooks) {
    termios t = Raw();
    DCB rtsCts = Record(9600, 8, NOPARITY, ONESTOPBIT, DCB_fBinary | DCB_fOutxCtsFlow);
    SetDcbRtsControl(rtsCts, RTS_CONTROL_HANDSHAKE);
    ASSERT_TRUE(ApplyDcb(rtsCts, t, 9600));
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u); // a control flag, not an input flag
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);

    DCB xon = Record(9600, 8, NOPARITY, ONESTOPBIT, DCB_fBinary | DCB_fOutX | DCB_fInX);
    ASSERT_TRUE(ApplyDcb(xon, t, 9600));
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(IXON | IXOFF));
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);

    DCB none = Record(9600, 8, NOPARITY, ONESTOPBIT, DCB_fBinary | DCB_fParity);
    ASSERT_TRUE(ApplyDcb(none, t, 9600));
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | INPCK), 0u); // nothing to check without parity
}

TEST(LineSettings, WhatTheDriverCannotDoIsRefusedWhole) {
    DCB dsrFlow = Record(9600, 8, NOPARITY, ONESTOPBIT, DCB_fBinary | DCB_fOutxDsrFlow);
    DCB dtrHandshake = Record(9600, 8, NOPARITY, ONESTOPBIT);
    SetDcbDtrControl(dtrHandshake, DTR_CONTROL_HANDSHAKE);
    const DCB refused[] = {
        Record(9600, 4, NOPARITY, ONESTOPBIT),
        Record(9600, 9, NOPARITY, ONESTOPBIT),
        Record(9600, 8, NOPARITY, ONE5STOPBITS),
        Record(9600, 8, 5, ONESTOPBIT),
        Record(12345, 8, NOPARITY, ONESTOPBIT),
        Record(0, 8, NOPARITY, ONESTOPBIT),
        dsrFlow,
        dtrHandshake,
    };
    for (const DCB& d : refused) {
        termios t = Raw();
        cfsetospeed(&t, B4800);
        const termios before = t;
        EXPECT_FALSE(ApplyDcb(d, t, 4800)) << d.BaudRate << " " << int(d.ByteSize);
        EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&before));
        EXPECT_EQ(t.c_cflag, before.c_cflag);
    }
}

TEST(LineSettings, TheSpeedTheLineRunsAtIsKeptEvenWithoutAConstant) {
    // Read back from a line another program set to 1,000,000 bit/s, changed in one field and
    // written back: the speed stays as the line has it and the change goes through.
    termios t = Raw();
    t.c_cflag |= CRTSCTS;
    const speed_t before = cfgetospeed(&t);
    const DCB noHandshake = Record(1'000'000, 8, NOPARITY, ONESTOPBIT);
    ASSERT_TRUE(ApplyDcb(noHandshake, t, 1'000'000));
    EXPECT_EQ(cfgetospeed(&t), before);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    // Asked for by itself, a speed without a constant is still refused.
    EXPECT_FALSE(ApplyDcb(Record(1'000'000, 8, NOPARITY, ONESTOPBIT), t, 9600));
}

// The driver's line-error counters and modem lines as ClearCommError, WaitCommEvent and
// GetCommModemStatus report them. Only a real adapter moves them, so the translations are checked
// here on their own, against the documented bit values.
TEST(LineState, CounterMovesAndModemLinesBecomeTheirFlags) {
    const LineCounts then{true, 5, 5, 5, 5, 5};
    const struct {
        int LineCounts::*count;
        DWORD flag;
    } counters[] = {
        {&LineCounts::bufOverrun, 0x0001}, {&LineCounts::overrun, 0x0002},
        {&LineCounts::parity, 0x0004},     {&LineCounts::frame, 0x0008},
        {&LineCounts::brk, 0x0010},
    };
    LineCounts all = then;
    for (const auto& row : counters) {
        LineCounts now = then;
        now.*row.count += 1;
        EXPECT_EQ(ChangedLineErrors(then, now), row.flag);
        all.*row.count += 3;
    }
    EXPECT_EQ(ChangedLineErrors(then, all), 0x001Fu);
    EXPECT_EQ(ChangedLineErrors(then, then), 0u);
    EXPECT_EQ(ChangedLineErrors(LineCounts{}, all), 0u); // a driver without counters
    EXPECT_EQ(ChangedLineErrors(all, LineCounts{}), 0u);

    const struct {
        int line;
        DWORD status;
        DWORD event;
    } lines[] = {
        {TIOCM_CTS, 0x0010, 0x0008},
        {TIOCM_DSR, 0x0020, 0x0010},
        {TIOCM_RI, 0x0040, 0x0100},
        {TIOCM_CD, 0x0080, 0x0020},
    };
    for (const auto& row : lines) {
        EXPECT_EQ(ModemStatusOf(row.line | TIOCM_DTR | TIOCM_RTS), row.status);
        EXPECT_EQ(ModemEventsOf(0, row.line), row.event);
        // Every line reports its fall too, except the ring indicator: a ring's end is not news.
        EXPECT_EQ(ModemEventsOf(row.line, 0), row.line == TIOCM_RI ? 0u : row.event);
        EXPECT_EQ(ModemEventsOf(row.line, row.line | TIOCM_DTR), 0u);
    }
    EXPECT_EQ(ModemStatusOf(TIOCM_CTS | TIOCM_DSR | TIOCM_RI | TIOCM_CD), 0x00F0u);
    EXPECT_EQ(ModemEventsOf(TIOCM_CTS | TIOCM_RI, TIOCM_DSR | TIOCM_CD), 0x0038u);
}
