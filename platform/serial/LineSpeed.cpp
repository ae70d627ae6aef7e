// The speed a line really runs at. termios only names the standard speeds; a line another program
// set to, say, 1,000,000 bit/s reads back as none of them, and a record carrying "no speed" would
// then be refused whole by every later setting. The kernel's termios2 carries the number itself.
// Kept in a unit of its own: the kernel's terminal header cannot share one with <termios.h>.
#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cstdint>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace commapi {

std::uint32_t LineSpeed(int fd) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return t.c_ospeed;
}

} // namespace commapi
