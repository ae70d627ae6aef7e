// Another program holding a line: opens it, says "held" on standard output and keeps it until its
// standard input ends.
//   fault_port_holder tool PATH    opens it as the tools do (exclusive open of COM1 = PATH)
//   fault_port_holder flock PATH   opens it and takes an exclusive flock, as terminal programs do
#include "platform/serial/CommApi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    bool held = false;
    HANDLE port = INVALID_HANDLE_VALUE;
    if (std::strcmp(argv[1], "tool") == 0) {
        setenv("COM1", argv[2], 1);
        port = CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
        held = port != INVALID_HANDLE_VALUE;
    } else if (std::strcmp(argv[1], "flock") == 0) {
        int fd = open(argv[2], O_RDWR | O_NOCTTY);
        held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    if (!held)
        return 1;
    std::puts("held");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    if (port != INVALID_HANDLE_VALUE)
        CloseHandle(port);
    return 0;
}
