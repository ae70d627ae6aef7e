// indiserver with one INDI driver, started for one test, and the INDI command-line clients
// (indi_getprop, indi_setprop, indi_eval) that drive it as a planetarium program would.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class IndiServer {
public:
    // Starts indiserver with `driver` on a free TCP port, with `home` as the home directory
    // (the driver keeps its configuration there, so tests do not share it) and the server's
    // log in it. Throws if no server answers within a minute.
    IndiServer(const std::string& driver, const std::string& home);
    ~IndiServer();
    IndiServer(const IndiServer&) = delete;
    IndiServer& operator=(const IndiServer&) = delete;

    // One element's value ("Device.PROPERTY.ELEMENT", or "Device.PROPERTY._STATE"); empty if
    // none came.
    std::string Get(const std::string& element) const;
    // A number element's value; NaN if none came.
    double Number(const std::string& element) const;
    // Sets elements ("Device.PROPERTY.A;B=1;2"); true when the server took them.
    bool Set(const std::string& spec) const;
    // True once the indi_eval expression holds, false if it did not within `seconds`.
    bool WaitFor(const std::string& expression, int seconds) const;

    // The server's and the driver's messages so far, for a failing test's report.
    std::string Log() const;

private:
    bool Launch(const std::string& driver);
    void Stop();

    std::string home_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// The exit status and standard output of a program (searched on PATH) run to its end.
struct RunResult {
    int status = -1;
    std::string output;
};
RunResult RunProgram(const std::vector<std::string>& args);
