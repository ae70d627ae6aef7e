// A stand-in machine for tests of the COM numbering: a temporary directory in place of the device
// tree (dev/, dev/serial/by-id/, sys/class/tty/, etc/qira-tools/), selected through the test hook
// QIRA_TEST_DEVICE_ROOT, and temporary XDG_CONFIG_HOME and XDG_STATE_HOME so no test reads or
// writes the user's own files. The COM1 to COM4 variables are unset while it lives. Everything is
// put back and removed when it goes.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

class FakeDevices {
public:
    FakeDevices();
    ~FakeDevices();
    FakeDevices(const FakeDevices&) = delete;
    FakeDevices& operator=(const FakeDevices&) = delete;

    const std::string& Root() const { return root_; }
    // The path a name has inside the stand-in root, e.g. "/dev/ttyS0".
    std::string Path(const std::string& name) const { return root_ + name; }

    // /dev/ttyS<n> with the port type its driver reports (0: no UART behind it).
    void AddBuiltIn(int n, int type);
    // /dev/serial/by-id/<byId> pointing at `device` (a pty's path, say): the adapter is plugged in.
    void Plug(const std::string& byId, const std::string& device);
    void Unplug(const std::string& byId);
    // Any other file in the tree, with its text.
    void AddFile(const std::string& name, const std::string& text = "");

    std::string UserPortsFile() const;
    void WriteUserPorts(const std::string& text) const;
    std::string ReadUserPorts() const;
    std::string RecordsFile() const;

private:
    std::string root_;
    std::map<std::string, std::optional<std::string>> saved_; // variables to put back
};

// Another process, a child of this one, that runs `hold` (true when it got what it holds: an open
// device, a lock) and keeps what it got until this object goes.
class HoldingProcess {
public:
    explicit HoldingProcess(const std::function<bool()>& hold);
    ~HoldingProcess();
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;
    bool Ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Another program holding the lock on the adapter numbers and the ports file (PortLock), until
// this object goes.
class HeldPortLock : public HoldingProcess {
public:
    HeldPortLock();
    bool Held() const { return Ready(); }
};

// Another program that is no tool, "sleep 600", holding nothing but `input` (a device, say) as its
// standard input, or nothing at all when `input` is "". Returns its process id once it runs (its
// /proc entry names it "sleep"); StopSleeper ends it.
pid_t Sleeper(const std::string& input = "");
void StopSleeper(pid_t pid);

// A file's whole text, or "" when it cannot be read.
std::string ReadFileText(const std::string& path);
