// The console's port choice on a stand-in machine: a ports file picks the device, START refuses a
// line another program holds and says why, broken files or a held lock neither hang nor flood the
// window, and the trace records the line. The COM choices' tool tips are tested beside PortTips.
#include "Unit1.h"
#include "platform/core/LineTrace.h"
#include "platform/portnames/DeviceState.h"
#include "termlib/shell/PortTips.h"
#include "testkit/FakeDevices.h"
#include "testkit/LinkKit.h"
#include "testkit/PtyPair.h"
#include "testkit/WindowFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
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
};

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
        {"a program of the same user with the line open", [&] { return Sleeper(other.Path()); }},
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
        StopSleeper(holder);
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
    // What the tip on COM2 shows.
    EXPECT_EQ(PortTipText(2), QString::fromStdString(adapter.Path() + "\nby-id: " + kFtdi));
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
