// A pseudo-terminal pair standing in for a serial line in tests and benchmarks: the slave is the
// device the port opens (through the COMn variable), the master is the controller's end.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <termios.h>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& Path() const { return path_; }
    int Master() const { return master_; }

    // Points COM<number> at the slave for this process.
    void UseAs(int comNumber) const;

    // Writes bytes as the far end.
    void Send(std::string_view bytes) const;
    // Reads what the near end wrote until at least `count` bytes came or `limit` passed.
    std::string Receive(std::size_t count, std::chrono::milliseconds limit) const;
    // Reads whatever arrives within `quiet` of silence.
    std::string ReceiveAll(std::chrono::milliseconds quiet) const;
    // Reads until no process holds the near end any more or `limit` passed; `hungUp` says which.
    std::string ReceiveUntilHungUp(std::chrono::milliseconds limit, bool& hungUp) const;
    // Closes the far end: to the near end this is an unplugged adapter.
    void HangUp();

    // The line settings of the slave as this process holds it open, found through
    // /proc/self/fd; throws when this process has no descriptor on it.
    termios NearEndSettings() const;

private:
    int master_ = -1;
    std::string path_;
};

// Number of descriptors this process has open, to check that nothing leaks.
int OpenDescriptorCount();

// A descriptor this process holds on the device at `path` (found through /proc/self/fd), or -1.
// Lets a test look at a line that is open exclusively.
int DescriptorOn(const std::string& path, int except = -1);
