// The COM numbering on a stand-in machine: built-in ports read from the driver's port type,
// adapters plugged and unplugged as by-id links to pseudo-terminals, numbers kept in the user's
// state between runs, planted links that lead to no regular file.
#include "DeviceState.h"
#include "PortNumbers.h"
#include "testkit/FakeDevices.h"
#include "testkit/LinkKit.h"
#include "testkit/PtyPair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kFtdi = "usb-FTDI_FT232R_USB_UART_A1-if00-port0";
const std::string kAcm = "usb-Arduino_Uno_7563-if00";

// The records without the times they carry.
std::string Numbers(const std::string& records) {
    std::string numbers;
    for (std::size_t start = 0, end; start < records.size(); start = end + 1) {
        end = records.find('\n', start);
        const std::string line = records.substr(start, end - start);
        numbers += line.substr(0, line.find(' ')) + "\n";
    }
    return numbers;
}

} // namespace

TEST(PortNumbers, BuiltInsWithAUartFirstThenAdaptersThatKeepTheirNumbers) {
    FakeDevices machine;
    machine.AddBuiltIn(0, 0);  // a legacy port with nothing behind it
    machine.AddBuiltIn(10, 4); // 16550A; ordered by number, not by name
    machine.AddBuiltIn(2, 4);
    PtyPair ftdi, acm;
    machine.Plug(kFtdi, ftdi.Path());
    const std::string ftdiLink = machine.Path("/dev/serial/by-id/" + kFtdi);
    const std::string acmLink = machine.Path("/dev/serial/by-id/" + kAcm);

    EXPECT_EQ(FindComPort(1).path, machine.Path("/dev/ttyS2"));
    EXPECT_EQ(FindComPort(2).path, machine.Path("/dev/ttyS10"));
    const PortChoice first = FindComPort(3);
    EXPECT_EQ(first.path, ftdiLink);
    EXPECT_EQ(first.byId, kFtdi);
    EXPECT_EQ(CheckDevice(first.path).device, ftdi.Path());
    EXPECT_EQ(Numbers(ReadFileText(machine.RecordsFile())), "COM3=" + kFtdi + "\n");

    // Unplugged, it keeps COM3; another adapter takes the next free number.
    machine.Unplug(kFtdi);
    machine.Plug(kAcm, acm.Path());
    EXPECT_EQ(FindComPort(3).path, ftdiLink);
    EXPECT_EQ(CheckDevice(ftdiLink).state, DeviceState::Missing);
    EXPECT_EQ(FindComPort(4).path, acmLink);

    // Back again, in the other socket's order: the same numbers.
    machine.Plug(kFtdi, ftdi.Path());
    EXPECT_EQ(FindComPort(3).path, ftdiLink);
    EXPECT_EQ(FindComPort(4).path, acmLink);
    EXPECT_EQ(Numbers(ReadFileText(machine.RecordsFile())),
              "COM3=" + kFtdi + "\nCOM4=" + kAcm + "\n");
    EXPECT_EQ(CheckDevice(ftdiLink).state, DeviceState::Ready);
}

TEST(PortNumbers, FilesAreReadFromTheirPlacesAndTheVariableComesFirst) {
    FakeDevices machine;
    PtyPair line;
    machine.AddFile("/etc/qira-tools/ports", "COM1=/dev/ttyS5\nCOM2=/dev/ttyS6\n");
    machine.WriteUserPorts("COM2=" + line.Path() + "\n");
    EXPECT_EQ(FindComPort(1).path, "/dev/ttyS5");
    EXPECT_EQ(FindComPort(1).source, PortSource::SystemFile);
    EXPECT_EQ(FindComPort(2).path, line.Path());
    EXPECT_EQ(FindComPort(2).source, PortSource::UserFile);
    setenv("COM2", "tcp:127.0.0.1:4001", 1);
    EXPECT_EQ(FindComPort(2).path, "tcp:127.0.0.1:4001");
    EXPECT_EQ(CheckDevice("tcp:127.0.0.1:4001").state, DeviceState::Unchecked);
    EXPECT_EQ(FindComPort(3).path, "");

    // Only a variable named as the window names the port counts.
    setenv("com3", line.Path().c_str(), 1);
    setenv("COM03", line.Path().c_str(), 1);
    EXPECT_EQ(FindComPort(3).path, "");
    EXPECT_EQ(CurrentPortMap().Choice(3).path, "");
    unsetenv("com3");
    unsetenv("COM03");
}

namespace {

// Counts the opens of one file (a terminal, a FIFO) while it lives; looking at a file is no open.
class OpenCount {
public:
    explicit OpenCount(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0 || inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0)
            throw std::runtime_error("cannot watch " + path);
    }
    ~OpenCount() { close(fd_); }
    OpenCount(const OpenCount&) = delete;
    OpenCount& operator=(const OpenCount&) = delete;
    int Opens() {
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = read(fd_, events, sizeof events)) > 0;)
            for (const char* at = events; at < events + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                opens_ += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += sizeof(inotify_event) + event->len;
            }
        return opens_;
    }

private:
    int fd_;
    int opens_ = 0;
};

} // namespace

// Every file the numbering and the device checks read may be a link someone planted: to a
// terminal (opening it would raise its DTR and reset the board behind it) or to a FIFO. Neither is
// ever opened; each such file counts as unusable.
TEST(PortNumbers, NoFileIsOpenedThatIsNoRegularFile) {
    FakeDevices machine;
    PtyPair terminal, adapter;
    const std::string fifo = machine.Path("/fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    OpenCount terminalOpens(terminal.Path()), fifoOpens(fifo);
    machine.AddBuiltIn(0, 4);
    machine.Plug(kFtdi, adapter.Path());
    const std::pair<std::string, std::string> links[] = {
        {machine.UserPortsFile(), terminal.Path()},
        {machine.Path("/etc/qira-tools/ports"), fifo},
        {machine.RecordsFile(), terminal.Path()},
        {UucpLockFile(adapter.Path()), terminal.Path()},
        {machine.Path("/sys/class/tty/ttyS0/type"), fifo},
    };
    for (const auto& [file, target] : links) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::filesystem::remove(file);
        std::filesystem::create_symlink(target, file);
    }
    CaughtStderr err; // the warnings about files that are no regular files
    FindComPort(1);
    CheckDevice(machine.Path("/dev/serial/by-id/" + kFtdi));
    std::string text, why;
    EXPECT_EQ(ReadPortFile(UucpLockFile(adapter.Path()), text, why), FileState::Unusable);
    EXPECT_EQ(why, "not a regular file");
    EXPECT_EQ(terminalOpens.Opens(), 0);
    EXPECT_EQ(fifoOpens.Opens(), 0);
}

// The records cannot be written when the file system fails the last step, the close (NFS says a
// full disk only there): the reason given is the close's own, not what an earlier call left.
TEST(PortNumbers, AFailingCloseOfTheRecordsIsSaidAsItIs) {
#if defined(__x86_64__)
    FakeDevices machine;
    const std::string records = machine.RecordsFile();
    std::filesystem::create_directories(std::filesystem::path(records).parent_path());
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The temporary file gets the lowest free descriptor; closing that one fails with EIO.
        const int next = open("/dev/null", O_RDONLY);
        close(next);
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(next), 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(2);
        std::string why;
        const bool written = ReplaceFile(records, "COM1=" + kFtdi + "\n", 0600, why);
        [[maybe_unused]] ssize_t n = write(said[1], why.data(), why.size());
        _exit(written ? 1 : 0);
    }
    close(said[1]);
    std::string why(256, '\0');
    const ssize_t n = read(said[0], why.data(), why.size());
    why.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    close(said[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(why, std::strerror(EIO));
#else
    GTEST_SKIP() << "the failing close is made with a seccomp filter for x86-64";
#endif
}
