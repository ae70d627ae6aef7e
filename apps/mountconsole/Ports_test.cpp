// The console's port choice on a stand-in machine: a ports file picks the device, the COM choices'
// tool tips tell what each stands for, and the trace records the line.
#include "Unit1.h"
#include "platform/core/LineTrace.h"
#include "platform/serial/FakeDevices.h"
#include "platform/serial/PortDevices.h"
#include "testkit/PtyPair.h"
#include "testkit/ShellTestKit.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const std::string kFtdi = "usb-FTDI_FT232R_USB_UART_A1-if00-port0";

// COM1 is the fixture's line (its variable); the rest of the machine is a stand-in.
struct Ports : ToolWindowTest<TForm1> {
    FakeDevices machine; // made before SetUp points COM1 at the line

    void TearDown() override {
        ToolWindowTest<TForm1>::TearDown();
        StopTrace();
    }

    // The tip the user sees when resting the mouse on the choice.
    QString TipOf(QWidget* choice) {
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), choice->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(choice, &help);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return text;
    }
};

// While it lives, this thread (and only this one: the raw system calls change one thread's
// credentials, where the C library's would change every thread's) is user and group "nobody".
class AsNobodyOnThisThread {
public:
    AsNobodyOnThisThread() : groups_(256) {
        groups_.resize(static_cast<std::size_t>(std::max(getgroups(256, groups_.data()), 0)));
        syscall(SYS_setgroups, 0, nullptr);
        syscall(SYS_setresgid, 65534, 65534, 0);
        syscall(SYS_setresuid, 65534, 65534, 0);
    }
    ~AsNobodyOnThisThread() {
        syscall(SYS_setresuid, 0, 0, 0);
        syscall(SYS_setresgid, 0, 0, 0);
        syscall(SYS_setgroups, groups_.size(), groups_.data());
    }

private:
    std::vector<gid_t> groups_;
};

// Standard error of this process, caught in a file while it lives.
class CaughtStderr {
public:
    CaughtStderr() : file_(std::tmpfile()), saved_(dup(2)) {
        std::fflush(stderr);
        dup2(fileno(file_), 2);
    }
    ~CaughtStderr() {
        Restore();
        std::fclose(file_);
    }
    std::string Text() {
        Restore();
        std::string text;
        std::rewind(file_);
        char buffer[1024];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    void Restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

// A program that is no tool and holds nothing but what it is given as its standard input.
pid_t Sleeper(const std::string& input) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(input.c_str(), O_RDWR | O_NOCTTY);
        dup2(fd, 0);
        execlp("sleep", "sleep", "600", nullptr);
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST_F(Ports, APortsFileLineIsTheDeviceStartOpens) {
    PtyPair second;
    machine.WriteUserPorts("# the mount\nCOM2=" + second.Path() + "\n");
    QTest::mouseClick(form->RadioButton4, Qt::LeftButton);
    Start();
    form->Edit1->setText("#:GR#");
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(second.Receive(5, 5s), "#:GR#");
    EXPECT_EQ(line.ReceiveAll(50ms), "");
}

TEST_F(Ports, TipsShowTheDeviceAndWhyItCannotBeOpened) {
    PtyPair adapter, later;
    machine.AddBuiltIn(0, 4); // COM1, though the variable COM1 comes first
    machine.Plug(kFtdi, adapter.Path());
    machine.WriteUserPorts("COM3=/nonexistent/ttyUSB3\n");
    const std::string ftdiLink = machine.Path("/dev/serial/by-id/" + kFtdi);

    EXPECT_EQ(TipOf(form->RadioButton3), QString::fromStdString(line.Path()));
    EXPECT_EQ(TipOf(form->RadioButton4),
              QString::fromStdString(adapter.Path() + "\nby-id: " + kFtdi));
    EXPECT_EQ(TipOf(form->RadioButton5), "/nonexistent/ttyUSB3\nnot present");
    EXPECT_EQ(TipOf(form->RadioButton6),
              "no device: no ports-file line, built-in port or adapter has this number");

    // Plugged in and pulled out while the window is open; the captions never change.
    machine.Plug("usb-Arduino_Uno_7563-if00", later.Path());
    EXPECT_EQ(TipOf(form->RadioButton6),
              QString::fromStdString(later.Path() + "\nby-id: usb-Arduino_Uno_7563-if00"));
    machine.Unplug(kFtdi);
    EXPECT_EQ(TipOf(form->RadioButton4),
              QString::fromStdString(ftdiLink + "\nby-id: " + kFtdi + "\nnot present"));
    EXPECT_EQ(form->RadioButton4->text(), "COM2");
    EXPECT_EQ(form->RadioButton6->text(), "COM4");

    // Held by another program (a shell's "sleep 600 <DEVICE"), which the tip names.
    const pid_t holder = Sleeper(later.Path());
    const QString held = QString::fromStdString(later.Path() +
                                                "\nby-id: usb-Arduino_Uno_7563-if00\nin use by "
                                                "sleep (PID " +
                                                std::to_string(holder) + ")");
    bool seen = false;
    for (int i = 0; i < 500 && !seen; ++i) // until the child has opened it
        seen = TipOf(form->RadioButton6) == held || (QTest::qWait(10), false);
    Stop(holder);
    EXPECT_TRUE(seen);

    // A long path loses its middle, not the window's width.
    const std::string deep = "/" + std::string(300, 'd') + "/ttyUSB0";
    setenv("COM4", deep.c_str(), 1);
    const QString tip = TipOf(form->RadioButton6);
    EXPECT_LE(tip.indexOf('\n'), 82) << tip.toStdString();
    EXPECT_TRUE(tip.startsWith("/ddd")) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QString::fromUtf8("d…d"))) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith("ddd/ttyUSB0\nnot present")) << tip.toStdString();
}

TEST_F(Ports, TipOfADeviceTheUserMayNotOpenNamesTheGroupToJoin) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to look at the device as another user";
    const group* dialout = getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    machine.AddFile("/dev/ttyUSB5");
    const std::string device = machine.Path("/dev/ttyUSB5");
    ASSERT_EQ(chown(device.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(device.c_str(), 0660), 0);
    setenv("COM3", device.c_str(), 1);
    QString tip;
    {
        AsNobodyOnThisThread nobody;
        tip = TipOf(form->RadioButton5);
    }
    EXPECT_EQ(tip, QString::fromStdString(device + "\nno permission: join group dialout"));
    EXPECT_EQ(TipOf(form->RadioButton5), QString::fromStdString(device)); // as root: fine

    // Just joined (the group file says so) but still in the login session from before.
    machine.AddFile("/etc/group",
                    "root:x:0:\ndialout:x:" + std::to_string(dialout->gr_gid) + ":alice,nobody\n");
    {
        AsNobodyOnThisThread nobody;
        tip = TipOf(form->RadioButton5);
    }
    EXPECT_EQ(tip, QString::fromStdString(
                       device + "\nno permission: you are in group dialout, log out and in again"));
}

TEST_F(Ports, TraceRecordsTheLineAndWhyAnOpenFailed) {
    const std::string trace = machine.Path("/trace.log");
    machine.AddFile("/trace.log", "an earlier run\n");
    ASSERT_TRUE(StartTrace(trace));
    ASSERT_TRUE(TraceOn());

    machine.WriteUserPorts("COM3=/nonexistent/ttyUSB3\n");
    QTest::mouseClick(form->RadioButton5, Qt::LeftButton);
    {
        CaughtStderr err;
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        EXPECT_NE(err.Text().find("COM3: /nonexistent/ttyUSB3: not present\n"), std::string::npos);
    }
    ASSERT_EQ(reports, std::vector<std::string>{"オープンエラー ErrorCode = -1"});

    reports.clear();
    QTest::mouseClick(form->RadioButton3, Qt::LeftButton);
    Start();
    form->Edit1->setText("#:GR#");
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    ASSERT_EQ(line.Receive(5, 5s), "#:GR#");
    line.Send("12:34:56#\x06");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Edit2->text().startsWith("12:34:56#"); }, 5000));
    form.reset(); // closes the port
    StopTrace();

    // The reply may come in more than one chunk; they follow the command, in order.
    const std::string where = "COM1 " + line.Path() + " ";
    std::vector<std::string> expected = {"COM3 /nonexistent/ttyUSB3 -- open failed: not present",
                                         "-- error box: オープンエラー ErrorCode = -1.",
                                         where + "-- open",
                                         where + "-> #:GR#",
                                         where + "<- 12:34:56#\\x06",
                                         where + "-- close"};
    std::vector<std::string> seen;
    const std::vector<std::string> lines = Lines(ReadFileText(trace));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "an earlier run");
    EXPECT_NE(lines[1].find(" -- " + std::string(program_invocation_short_name) + " started "),
              std::string::npos)
        << lines[1];
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string text = lines[i].substr(14); // after the seconds
        if (!seen.empty() && text.rfind(where + "<- ", 0) == 0 &&
            seen.back().rfind(where + "<- ", 0) == 0)
            seen.back() += text.substr(where.size() + 3);
        else
            seen.push_back(text);
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(Ports, StartRefusesALineAnotherProgramHoldsAndTheBoxSaysWhy) {
    PtyPair other;
    setenv("COM2", other.Path().c_str(), 1);
    QTest::mouseClick(form->RadioButton4, Qt::LeftButton);
    // The real error box, read and closed as the user would.
    InstallErrorReport();
    QString text, detail;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            detail = box->informativeText();
            box->accept();
        }
    });
    closer.start(10);

    struct Row {
        const char* name;
        std::function<pid_t()> hold; // the holder, once it holds
    };
    const Row rows[] = {
        {"a program of the same user with the line open",
         [&] {
             const pid_t pid = Sleeper(other.Path());
             for (int i = 0; i < 500 && DeviceHolder(other.Path()).empty(); ++i)
                 QTest::qWait(10);
             return pid;
         }},
        {"a uucp lock file naming a live program, of another user where the test may",
         [&] {
             const pid_t pid = fork();
             if (pid == 0) {
                 if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                     _exit(126);
                 execlp("sleep", "sleep", "600", nullptr);
                 _exit(127);
             }
             for (int i = 0;
                  i < 500 && ReadFileText("/proc/" + std::to_string(pid) + "/comm") != "sleep\n";
                  ++i)
                 QTest::qWait(10);
             char line[16];
             std::snprintf(line, sizeof line, "%10d\n", pid);
             std::filesystem::create_directories(machine.Path("/run/lock"));
             machine.AddFile(UucpLockFile(other.Path()).substr(machine.Root().size()), line);
             return pid;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const pid_t holder = row.hold();
        const bool another =
            std::string(row.name).find("another") != std::string::npos && geteuid() == 0;
        text.clear();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        EXPECT_FALSE(form->Comm1.IsOpen());
        EXPECT_EQ(text, "オープンエラー ErrorCode = -1.");
        EXPECT_EQ(detail.toStdString(), "COM2: " + other.Path() + "\nin use by sleep (PID " +
                                            std::to_string(holder) +
                                            (another ? ", user nobody)" : ")"));
        Stop(holder);
    }
    // The lock file now names a program that is gone: left behind, it holds nothing.
    Start();
    form->Edit1->setText("#:GR#");
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(other.Receive(5, 5s), "#:GR#");
}

TEST_F(Ports, ABrokenPortsFileOrAHeldLockNeitherHangsNorFloodsTheWindow) {
    PtyPair adapter;
    machine.AddBuiltIn(0, 4); // COM1, though the variable COM1 comes first
    machine.Plug(kFtdi, adapter.Path());
    std::filesystem::create_directories(machine.Path("/config/qira-tools"));
    ASSERT_EQ(mkfifo(machine.UserPortsFile().c_str(), 0600), 0);
    std::filesystem::create_directories(machine.Path("/etc/qira-tools"));
    std::filesystem::create_symlink("/dev/zero", machine.Path("/etc/qira-tools/ports"));
    HeldPortLock other;
    ASSERT_TRUE(other.Held());

    CaughtStderr err;
    EXPECT_EQ(TipOf(form->RadioButton4),
              QString::fromStdString(adapter.Path() + "\nby-id: " + kFtdi)); // COM2
    QTest::mouseClick(form->RadioButton4, Qt::LeftButton);
    Start();
    form->Edit1->setText("#:GR#");
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(adapter.Receive(5, 5s), "#:GR#");
    std::vector<std::string> said = Lines(err.Text());
    std::erase_if(said, [](const std::string& line) {
        return line.rfind(program_invocation_short_name + std::string(":"), 0) != 0; // Qt's own
    });
    // Each said once: the FIFO, the link to a device, the numbers not recorded.
    EXPECT_EQ(said.size(), 3u) << err.Text();
    EXPECT_EQ(ReadFileText(machine.RecordsFile()), "");
}
