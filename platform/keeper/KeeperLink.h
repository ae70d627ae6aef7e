// The tool's side of its line keeper (Keeper.h): starts one for an open line, tells it what to
// write should the tool end without closing, and gives it the last word when the line closes.
//
// The keeper is this very program, /proc/self/exe, started again with posix_spawn in keeper mode:
// always the build of the running tool (also after an upgrade has replaced the file on disk), found
// without any path or installed file that could be missing or planted, and nothing to install. A
// program whose main() does not start with RunAsLineKeeper (a test) starts none.
//
// Window thread only. A keeper that cannot be started or told is said on standard error; the tool
// goes on without it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class TLineKeeper {
public:
    TLineKeeper() = default;
    ~TLineKeeper() { Finish(); }
    TLineKeeper(const TLineKeeper&) = delete;
    TLineKeeper& operator=(const TLineKeeper&) = delete;

    // Starts a keeper holding `line`, a descriptor of its own on the open line (DuplicateLine),
    // which this call closes in any case. A keeper started before is finished first.
    void Start(int line);
    // The commands to write should the tool end from now on, in order; none when nothing moves.
    // The same stops told again send nothing.
    void Tell(const std::vector<std::string>& stops);
    // The last word, then waits for the keeper to end (it does at once), ending it past a short
    // bound: none is left behind.
    void Finish();

    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int control_ = -1;
    std::vector<std::string> told_;
};
