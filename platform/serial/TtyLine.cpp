// A line on a terminal device: a built-in port, a USB adapter, a pseudo-terminal. termios holds
// its settings, ioctl its modem lines, break and line-error counters.
#include "platform/portnames/DeviceState.h"
#include "platform/serial/internal/Errors.h"
#include "platform/serial/internal/Line.h"
#include "platform/serial/internal/LineSettings.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace commapi {
namespace {

class TtyLine : public Line {
public:
    TtyLine(int fd, std::string path) : Line(fd), path_(std::move(path)) {}
    ~TtyLine() override { ioctl(Descriptor(), TIOCNXCL); } // the flock goes with the descriptor

    std::string Device() const override { return DeviceBehind(path_); }

    ssize_t Read(void* buffer, std::size_t count) override {
        return read(Descriptor(), buffer, count);
    }
    ssize_t Write(const void* buffer, std::size_t count) override {
        return write(Descriptor(), buffer, count);
    }
    // A terminal that hangs up says so itself, by POLLHUP and EIO.
    bool FarEndClosed() override { return false; }
    std::string LossCause(int error) override { return LineLossText(error != 0 ? error : EIO); }

    void Purge(bool input, bool output) override {
        if (input)
            tcflush(Descriptor(), TCIFLUSH);
        if (output)
            tcflush(Descriptor(), TCOFLUSH);
    }

    bool ReadSettings(DCB& dcb) override {
        termios t{};
        if (tcgetattr(Descriptor(), &t) != 0)
            return false;
        ReadDcb(t, dcb);
        dcb.BaudRate = SpeedOf(t);
        return true;
    }

    bool ApplySettings(const DCB& dcb) override {
        termios t{};
        if (tcgetattr(Descriptor(), &t) != 0)
            return false;
        if (!ApplyDcb(dcb, t, SpeedOf(t)) || !SetRs485(DcbRtsControl(dcb) == RTS_CONTROL_TOGGLE)) {
            errno = EINVAL;
            return false;
        }
        if (tcsetattr(Descriptor(), TCSANOW, &t) != 0)
            return false;
        // Lines held on or off by the record; a device without modem lines just has none.
        if (DcbDtrControl(dcb) != DTR_CONTROL_HANDSHAKE)
            SetModemLine(TIOCM_DTR, DcbDtrControl(dcb) == DTR_CONTROL_ENABLE);
        if (DcbRtsControl(dcb) == RTS_CONTROL_ENABLE || DcbRtsControl(dcb) == RTS_CONTROL_DISABLE)
            SetModemLine(TIOCM_RTS, DcbRtsControl(dcb) == RTS_CONTROL_ENABLE);
        return true;
    }

    bool ModemLines(int& bits) override { return ioctl(Descriptor(), TIOCMGET, &bits) == 0; }
    bool SetModemLine(int bit, bool on) override {
        return ioctl(Descriptor(), on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
    }
    bool SetBreak(bool on) override { return ioctl(Descriptor(), on ? TIOCSBRK : TIOCCBRK) == 0; }

    LineCounts Counts() override {
        LineCounts c;
        serial_icounter_struct ic{};
        if (ioctl(Descriptor(), TIOCGICOUNT, &ic) != 0)
            return c; // pseudo-terminals keep no line-error counters
        c.known = true;
        c.frame = ic.frame;
        c.overrun = ic.overrun;
        c.parity = ic.parity;
        c.brk = ic.brk;
        c.bufOverrun = ic.buf_overrun;
        return c;
    }

private:
    // The line's own speed, also one termios has no constant for.
    DWORD SpeedOf(const termios& t) const {
        const DWORD speed = LineSpeed(Descriptor());
        return speed != 0 ? speed : SpeedValue(cfgetospeed(&t));
    }

    bool SetRs485(bool toggle) const {
        serial_rs485 rs{};
        if (ioctl(Descriptor(), TIOCGRS485, &rs) != 0)
            return !toggle; // driver without RS-485: fine unless toggle was asked for
        if (((rs.flags & SER_RS485_ENABLED) != 0) == toggle)
            return true;
        rs.flags = toggle ? (rs.flags | SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND) &
                                ~SER_RS485_RTS_AFTER_SEND
                          : rs.flags & ~SER_RS485_ENABLED;
        return ioctl(Descriptor(), TIOCSRS485, &rs) == 0;
    }

    std::string path_;
};

// The device, exclusively and raw; -1 with errno set. Every refusal after open() goes through
// `refuse`, which undoes what was taken: an exclusive flag left on a refused line would keep every
// user but root out of it for as long as the device lives (a pseudo-terminal: until its far end
// closes), long after the holder that made us refuse has gone.
int OpenTty(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    bool exclusiveIsOurs = false;
    auto refuse = [&](int error) {
        if (exclusiveIsOurs)
            ioctl(fd, TIOCNXCL);
        close(fd); // the flock goes with the descriptor
        errno = error;
        return -1;
    };
    if (!isatty(fd)) // never write commands into a plain file someone named by mistake
        return refuse(ENOTTY);
    // TIOCEXCL keeps other users out but not root, and only from the moment it is set; the
    // flock closes both gaps between programs that take it (ours, and most terminal programs).
    // A program that took neither but has the line open, or announced it with a uucp lock file,
    // would take our replies: that is in use too, as on a COM port.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse(errno == EWOULDBLOCK ? EBUSY : errno);
    // Root gets in past another program's exclusive flag; that flag is not ours to clear.
    int alreadyExclusive = 0;
    const bool known = ioctl(fd, TIOCGEXCL, &alreadyExclusive) == 0;
    if (ioctl(fd, TIOCEXCL) != 0)
        return refuse(errno);
    exclusiveIsOurs = !(known && alreadyExclusive != 0);
    if (!DeviceHolder(DeviceBehind(path)).empty())
        return refuse(EBUSY);
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

} // namespace

// The device at path, opened exclusively and raw; its words for a failure are the device's
// (DeviceFailureText).
std::unique_ptr<Line> OpenTtyLine(const std::string& path, std::string& why) {
    const int fd = OpenTty(path);
    if (fd < 0) {
        const int error = errno;
        why = DeviceFailureText(path, error);
        errno = error;
        return nullptr;
    }
    return std::make_unique<TtyLine>(fd, path);
}

} // namespace commapi
