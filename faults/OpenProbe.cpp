// Opens COM1 with the serial port component, as START does, and prints how long that took and
// what came of it: "<milliseconds> opened" or "<milliseconds> <message>".
//
//   fault_open_probe                     as it is
//   fault_open_probe --silent-resolver   first moves into network and mount namespaces of its
//                                        own (needs root), where the name server is a socket that
//                                        never answers: a name lookup hangs as behind a dead DNS
//   fault_open_probe --failing-resolver  likewise, but the name server answers every question
//                                        with a server failure: a lookup that fails for now;
//                                        standard error goes to standard output, so the
//                                        reason of the failure comes first
//   fault_open_probe --black-hole-first  likewise, with "mount.test" naming first an IPv6
//                                        address that swallows every packet (nothing answers
//                                        behind a veth pair), then an IPv4 one where a server
//                                        listens on port 4001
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
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <thread>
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

// A UDP socket on 127.0.0.1:53, where the resolver asks; -1 when it cannot be had.
int NameServerSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// A name server that takes every question and answers none. The descriptor stays open for the
// life of the process.
bool StartSilentNameServer() {
    return NameServerSocket() >= 0;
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

// A name server on 127.0.0.1:53 that answers every question with SERVFAIL, on a thread.
bool StartFailingNameServer() {
    const int fd = NameServerSocket();
    if (fd < 0)
        return false;
    std::thread([fd] {
        for (;;) {
            unsigned char packet[512];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n =
                recvfrom(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 12)
                continue;
            packet[2] = 0x81; // a response, recursion desired
            packet[3] = 0x82; // recursion available, SERVFAIL
            sendto(fd, packet, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from),
                   length);
        }
    }).detach();
    return true;
}

bool OwnNamespaces() {
    return unshare(CLONE_NEWNET | CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 && BringUpLoopback();
}

bool FailTheResolver() {
    return OwnNamespaces() && StartFailingNameServer() &&
           UseResolverConfiguration("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
}

bool PutABlackHoleFirst() {
    if (!OwnNamespaces() ||
        std::system("ip link add h6 type veth peer name h6peer && ip link set h6 up && "
                    "ip link set h6peer up && "
                    "ip addr add 2001:db8::1/64 dev h6 nodad && "
                    "ip addr add 10.9.9.1/32 dev lo") != 0)
        return false;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(4001);
    inet_pton(AF_INET, "10.9.9.1", &address.sin_addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 4) != 0)
        return false;
    char path[] = "/tmp/fault_open_probe_XXXXXX";
    const int hosts = mkstemp(path);
    const char text[] = "2001:db8::2 mount.test\n10.9.9.1 mount.test\n";
    const bool written = hosts >= 0 && write(hosts, text, sizeof text - 1) == sizeof text - 1;
    if (hosts >= 0)
        close(hosts);
    const bool mounted = written && mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
    unlink(path);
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
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool ready = mode == "--silent-resolver"    ? SilenceTheResolver()
                       : mode == "--failing-resolver" ? FailTheResolver()
                       : mode == "--black-hole-first" ? PutABlackHoleFirst()
                                                      : true;
    if (!ready) {
        std::printf("no namespaces: %s\n", std::strerror(errno));
        return 77;
    }
    if (mode == "--failing-resolver") // the reason is what that test looks at
        dup2(STDOUT_FILENO, STDERR_FILENO);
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
