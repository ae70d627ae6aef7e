// Leaves a line as another program may have: at a speed termios has no name for. Kept in a unit
// of its own: the kernel's terminal header cannot share one with <termios.h>.
#include "PresetLine.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

bool PresetLine(const std::string& path, std::uint32_t bitsPerSecond, bool rtsCts) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios2 t{};
    bool done = ioctl(fd, TCGETS2, &t) == 0;
    if (done) {
        t.c_cflag = (t.c_cflag & ~CBAUD) | BOTHER;
        t.c_ospeed = t.c_ispeed = bitsPerSecond;
        t.c_cflag = rtsCts ? t.c_cflag | CRTSCTS : t.c_cflag & ~CRTSCTS;
        done = ioctl(fd, TCSETS2, &t) == 0 && ioctl(fd, TCGETS2, &t) == 0 &&
               t.c_ospeed == bitsPerSecond;
    }
    close(fd);
    return done;
}
