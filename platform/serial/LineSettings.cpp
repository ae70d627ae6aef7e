/*
 * Translates serial settings between the Windows DCB record and Linux termios, in both directions
 * and in memory only, so the caller does the reading from and writing to the device. One speed
 * table serves both ways. Going to termios, a record is first checked for settings the line cannot
 * take and then built up in full; coming back, the flags are turned into DCB fields on top of what
 * the record already holds.
 */
#include "platform/serial/internal/LineSettings.h"

namespace commapi {
namespace {

struct SpeedPair {
    DWORD bps;
    speed_t constant;
};

constexpr SpeedPair kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

} // namespace

// B0 doubles as "not in the table", so a request for 0 bps looks the same as an unlisted rate.
speed_t SpeedConstant(DWORD bitsPerSecond) {
    for (const auto& s : kSpeeds)
        if (s.bps == bitsPerSecond)
            return s.constant;
    return B0;
}

DWORD SpeedValue(speed_t constant) {
    for (const auto& s : kSpeeds)
        if (s.constant == constant)
            return s.bps;
    return 0;
}

// Every refusal comes before the first change, and t is assigned only at the end, so on false the
// caller's termios is as it was.
bool ApplyDcb(const DCB& dcb, termios& t, DWORD currentSpeed) {
    // A rate equal to the current one passes even when the table lacks it: with 250000 asked and
    // 250000 current, the lookup gives B0, yet the speed bits already in t stay.
    const bool keepSpeed = dcb.BaudRate == currentSpeed;
    const speed_t speed = SpeedConstant(dcb.BaudRate);
    if (speed == B0 && !keepSpeed)
        return false;
    tcflag_t size;
    switch (dcb.ByteSize) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return false; // includes 4 data bits, which UARTs on Linux do not offer
    }
    if (dcb.Parity > SPACEPARITY)
        return false;
    if (dcb.StopBits != ONESTOPBIT && dcb.StopBits != TWOSTOPBITS)
        return false; // 1.5 stop bits: no termios flag for it
    if ((dcb.Flags & DCB_fOutxDsrFlow) != 0 || DcbDtrControl(dcb) == DTR_CONTROL_HANDSHAKE)
        return false; // Linux has no DSR/DTR flow control

    termios n = t;
    if (!keepSpeed) {
        cfsetispeed(&n, speed);
        cfsetospeed(&n, speed);
    }
    // The size is a multi-bit field, so the old one must be cleared first: CS7 put over CS6 would
    // read as CS8.
    n.c_cflag = (n.c_cflag & ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS)) | size;
    switch (dcb.Parity) {
    case ODDPARITY:
        n.c_cflag |= PARENB | PARODD;
        break;
    case EVENPARITY:
        n.c_cflag |= PARENB;
        break;
    // With CMSPAR the parity bit is constant, and PARODD picks its value: set for mark, clear for
    // space.
    case MARKPARITY:
        n.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case SPACEPARITY:
        n.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    if (dcb.StopBits == TWOSTOPBITS)
        n.c_cflag |= CSTOPB;
    // Hardware handshake is a control-mode flag; putting it anywhere else silently does nothing.
    if ((dcb.Flags & DCB_fOutxCtsFlow) != 0 || DcbRtsControl(dcb) == RTS_CONTROL_HANDSHAKE)
        n.c_cflag |= CRTSCTS;

    // Parity is checked when asked, but bytes are never stripped to 7 bits nor translated.
    n.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IGNBRK | PARMRK);
    if ((dcb.Flags & DCB_fParity) != 0 && dcb.Parity != NOPARITY)
        n.c_iflag |= INPCK;
    if ((dcb.Flags & DCB_fOutX) != 0)
        n.c_iflag |= IXON;
    if ((dcb.Flags & DCB_fInX) != 0)
        n.c_iflag |= IXOFF;
    n.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    n.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    t = n;
    return true;
}

// Fields with no termios counterpart here keep their values, so the caller passes in a record
// already filled, as GetCommState does with the port's stored settings.
void ReadDcb(const termios& t, DCB& dcb) {
    dcb.BaudRate = SpeedValue(cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5:
        dcb.ByteSize = 5;
        break;
    case CS6:
        dcb.ByteSize = 6;
        break;
    case CS7:
        dcb.ByteSize = 7;
        break;
    default:
        dcb.ByteSize = 8;
        break;
    }
    if ((t.c_cflag & PARENB) == 0)
        dcb.Parity = NOPARITY;
    else if ((t.c_cflag & CMSPAR) != 0)
        dcb.Parity = (t.c_cflag & PARODD) != 0 ? MARKPARITY : SPACEPARITY;
    else
        dcb.Parity = (t.c_cflag & PARODD) != 0 ? ODDPARITY : EVENPARITY;
    dcb.StopBits = (t.c_cflag & CSTOPB) != 0 ? TWOSTOPBITS : ONESTOPBIT;

    dcb.Flags |= DCB_fBinary; // Windows drivers only do binary mode
    auto setFlag = [&dcb](DWORD flag, bool on) {
        dcb.Flags = on ? dcb.Flags | flag : dcb.Flags & ~flag;
    };
    setFlag(DCB_fOutxCtsFlow, (t.c_cflag & CRTSCTS) != 0);
    setFlag(DCB_fOutX, (t.c_iflag & IXON) != 0);
    setFlag(DCB_fInX, (t.c_iflag & IXOFF) != 0);
    // CRTSCTS is a single bit and cannot tell all RTS modes apart, so the mode changes only where
    // it contradicts that bit. With the bit clear, HANDSHAKE becomes ENABLE but DISABLE stays;
    // with it set, anything except TOGGLE becomes HANDSHAKE.
    if ((t.c_cflag & CRTSCTS) != 0 && DcbRtsControl(dcb) != RTS_CONTROL_TOGGLE)
        SetDcbRtsControl(dcb, RTS_CONTROL_HANDSHAKE);
    else if ((t.c_cflag & CRTSCTS) == 0 && DcbRtsControl(dcb) == RTS_CONTROL_HANDSHAKE)
        SetDcbRtsControl(dcb, RTS_CONTROL_ENABLE);
    dcb.XonChar = static_cast<char>(t.c_cc[VSTART]);
    dcb.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
}

} // namespace commapi
