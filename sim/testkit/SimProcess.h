// The real mountsim program, started for a test or a benchmark with a state file of its own,
// and stopped when this object goes.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class SimProcess {
public:
    // program: the mountsim executable; args: its options (a state file of its own is added
    // unless they name one). With captureErrors its standard error goes to a file that
    // ErrorOutput() reads; otherwise it shares the caller's.
    SimProcess(const std::string& program, std::vector<std::string> args,
               bool captureErrors = false);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The first line the simulator prints: its line's path, or "tcp:127.0.0.1:<port>".
    // Empty when none came within ten seconds.
    std::string FirstLine();
    // Everything it printed after the first line so far (its trace, with --trace -).
    std::string Output();
    // Everything it wrote to standard error so far (with captureErrors).
    std::string ErrorOutput() const;

    void Signal(int number) const;
    // The exit status, or -1 if it is still running after ten seconds.
    int ExitStatus();
    // Processor time used so far, in clock ticks.
    long CpuTicks() const;
    pid_t Pid() const { return pid_; }

private:
    std::string ErrorsPath() const;

    std::string stateDir_;
    pid_t pid_ = -1;
    int stdout_ = -1;
};
