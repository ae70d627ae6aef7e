// The tool tips on the shell's COM choices, on a stand-in machine: what each number stands for,
// seen afresh each time the mouse rests on it, and why it cannot be opened.
#include "PortTips.h"
#include "ShellForm.h"
#include "platform/portnames/DeviceState.h"
#include "platform/serial/CommApi.h"
#include "platform/ui/Translation.h"
#include "testkit/FakeDevices.h"
#include "testkit/WindowFixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kFtdi = "usb-FTDI_FT232R_USB_UART_A1-if00-port0";
const std::string kAcm = "usb-Arduino_Uno_7563-if00";

// COM1 is the fixture's line (its variable); the rest of the machine is a stand-in.
struct PortTips : WindowTest<TShellForm> {
    FakeDevices machine; // made before SetUp points COM1 at the line

    void SetUp() override {
        WindowTest::SetUp();
        Show(std::make_unique<TShellForm>(kTestLayout));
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

} // namespace

TEST_F(PortTips, ShowTheDeviceAndWhyItCannotBeOpened) {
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
    machine.Plug(kAcm, later.Path());
    EXPECT_EQ(TipOf(form->RadioButton6), QString::fromStdString(later.Path() + "\nby-id: " + kAcm));
    machine.Unplug(kFtdi);
    EXPECT_EQ(TipOf(form->RadioButton4),
              QString::fromStdString(ftdiLink + "\nby-id: " + kFtdi + "\nnot present"));
    EXPECT_EQ(form->RadioButton4->text(), "COM2");
    EXPECT_EQ(form->RadioButton6->text(), "COM4");

    // Held by another program (a shell's "sleep 600 <DEVICE"), which the tip names.
    const pid_t holder = Sleeper(later.Path());
    EXPECT_EQ(TipOf(form->RadioButton6),
              QString::fromStdString(later.Path() + "\nby-id: " + kAcm + "\nin use by sleep (PID " +
                                     std::to_string(holder) + ")"));
    StopSleeper(holder);

    // A long path loses its middle, not the window's width.
    const std::string deep = "/" + std::string(300, 'd') + "/ttyUSB0";
    setenv("COM4", deep.c_str(), 1);
    const QString tip = TipOf(form->RadioButton6);
    EXPECT_EQ(tip, PortTipText(4));
    EXPECT_LE(tip.indexOf('\n'), 82) << tip.toStdString();
    EXPECT_TRUE(tip.startsWith("/ddd")) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QString::fromUtf8("d…d"))) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith("ddd/ttyUSB0\nnot present")) << tip.toStdString();
}

TEST_F(PortTips, ADeviceTheUserMayNotOpenNamesTheGroupToJoin) {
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

// Under Japanese the reasons, written in English by the serial layer, read Japanese: in the tips
// and beneath an open error. Every text the serial layer gives for a device's state has its
// Japanese; a text nobody translated (the system's own) stays as it is.
TEST_F(PortTips, ReadJapaneseUnderJapanese) {
    UseLanguage("ja");
    machine.WriteUserPorts("COM3=/nonexistent/ttyUSB3\n");
    PtyPair held;
    setenv("COM2", held.Path().c_str(), 1);
    const pid_t holder = Sleeper(held.Path());
    EXPECT_EQ(TipOf(form->RadioButton5), QString::fromUtf8("/nonexistent/ttyUSB3\n見つからない"));
    EXPECT_EQ(TipOf(form->RadioButton6),
              QString::fromUtf8(
                  "デバイスなし：この番号のポートファイルの行、内蔵ポート、アダプタがない"));
    EXPECT_EQ(TipOf(form->RadioButton4),
              QString::fromStdString(held.Path() + "\nsleep (PID " + std::to_string(holder) + ")") +
                  QString::fromUtf8(" が使用中"));
    StopSleeper(holder);
    unsetenv("COM2");

    HANDLE port = CreateFileA("COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_EQ(port, INVALID_HANDLE_VALUE);
    EXPECT_EQ(UiDetailText(OpenFailureDetail()),
              QString::fromUtf8("COM3: /nonexistent/ttyUSB3\n見つからない"));
    CreateFileA("COM4", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                FILE_FLAG_OVERLAPPED, nullptr);
    EXPECT_EQ(UiDetailText(OpenFailureDetail()),
              QString::fromUtf8("COM4: この番号のポートファイルの行、内蔵ポート、アダプタがない"));

    // A reason found only when opening, and a variable that cannot be a port.
    setenv("COM2", "/dev/null", 1);
    CreateFileA("COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                FILE_FLAG_OVERLAPPED, nullptr);
    EXPECT_EQ(UiDetailText(OpenFailureDetail()),
              QString::fromUtf8("COM2: /dev/null\nシリアル回線ではない"));
    setenv("COM2", "tcp:4001", 1);
    CreateFileA("COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                FILE_FLAG_OVERLAPPED, nullptr);
    EXPECT_EQ(UiDetailText(OpenFailureDetail()),
              QString::fromUtf8("COM2: 変数 COM2=tcp:4001 は使えない：tcp:HOST:PORT "
                                "の形でなければならない"));
    unsetenv("COM2");

    DeviceStatus statuses[6];
    statuses[0].state = DeviceState::Missing;
    statuses[1].state = statuses[2].state = statuses[3].state = DeviceState::NoPermission;
    statuses[2].group = statuses[3].group = "dialout";
    statuses[3].joined = true;
    statuses[4].state = statuses[5].state = DeviceState::InUse;
    statuses[5].holder = "cat (PID 4242, user bob)";
    for (const DeviceStatus& status : statuses) {
        const std::string text = StatusText(status);
        const QString japanese = UiPortText(text);
        EXPECT_NE(japanese, QString::fromStdString(text)) << text;
        for (const char* kept : {"dialout", "cat (PID 4242, user bob)"})
            EXPECT_EQ(japanese.contains(kept), text.find(kept) != std::string::npos) << text;
    }
    EXPECT_EQ(UiPortText("Connection refused"), "Connection refused");

    UseLanguage("en");
    EXPECT_EQ(TipOf(form->RadioButton5), "/nonexistent/ttyUSB3\nnot present");
    UseLanguage("ja");
}
