// Opens COM1 with the serial port component, as START does, and prints how long that took and
// what came of it: "<milliseconds> opened" or "<milliseconds> <message>".
//
//   fault_open_probe                     as it is
//   fault_open_probe --silent-resolver   first moves into network and mount namespaces of its
//                                        own (needs root), where the name server is a socket that
//                                        never answers: a name lookup hangs as behind a dead DNS
// Exit status 0 after an attempt, 77 when the namespaces cannot be had.
#include "termlib/comm/Comm.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool BringUpLoopback() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (fd >= 0)
        close(fd);
    return up;
}

// A name server on 127.0.0.1:53 that takes every question and answers none. The descriptor
// stays open for the life of the process.
bool StartSilentNameServer() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool UseResolverConfiguration(const char* text) {
    char path[] = "/tmp/fault_open_probe_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    const bool written =
        write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
    close(fd);
    const bool mounted = written && mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    unlink(path); // the bind mount keeps the file alive
    return mounted;
}

bool SilenceTheResolver() {
    return unshare(CLONE_NEWNET | CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 && BringUpLoopback() &&
           StartSilentNameServer() &&
           UseResolverConfiguration("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--silent-resolver") == 0 && !SilenceTheResolver()) {
        std::printf("no namespaces: %s\n", std::strerror(errno));
        return 77;
    }
    TComm comm(nullptr);
    comm.SetFlowControls({});
    const auto start = std::chrono::steady_clock::now();
    std::string outcome = "opened";
    try {
        comm.Open();
    } catch (const ECommError& e) {
        outcome = e.Message();
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::printf("%lld %s\n", static_cast<long long>(ms), outcome.c_str());
    return 0;
}
