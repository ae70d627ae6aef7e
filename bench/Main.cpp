// run-bench: runs the benchmarks on pseudo-terminals with the windows offscreen and prints one
// table. Usage: run-bench [--quick] [send] [reply] [idle] [flood] [startup] [keeper] [stalled]
// (default: all)
#include "Benchmarks.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Gives the 1, 5 and 15 minute load averages with two decimals, or "?" when the system supplies
// fewer than three.
std::string Load() {
    double load[3] = {};
    if (getloadavg(load, 3) != 3)
        return "?";
    return Fixed(load[0]) + " " + Fixed(load[1]) + " " + Fixed(load[2]);
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, since Qt picks its platform there; the 1 overrides
    // whatever the caller's environment names.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (getenv("XDG_RUNTIME_DIR") == nullptr) {
        // Qt warns once per process without it; the probes and children inherit this one.
        const std::string runtime = "/tmp/run-bench-" + std::to_string(getuid());
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    // Decided ahead of the option parsing, which would otherwise take these arguments for
    // benchmark names.
    if (argc == 4 && std::strcmp(argv[1], "--idle-child") == 0)
        return IdleChild(argv[2], std::atoi(argv[3]));

    Settings settings;
    std::set<std::string> only;
    for (int i = 1; i < argc; ++i) {
        // Replaces the whole Settings, wherever the word stands. Anything else goes into the set
        // as a name, so "--quick send" leaves {send} and 20 clicks; a misspelt name is not
        // reported and matches no benchmark.
        if (std::strcmp(argv[i], "--quick") == 0)
            settings = {.clicks = 20,
                        .idleSeconds = 2,
                        .floodSeconds = 2,
                        .startups = 2,
                        .deaths = 3,
                        .retries = 10};
        else
            only.insert(argv[i]);
    }
    auto wanted = [&](const char* name) { return only.empty() || only.count(name) > 0; };

    // Qt is told of the program name only, so it does not parse the benchmark names. QApplication
    // keeps a reference to this int, which must therefore outlive it.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    std::fprintf(stderr, "run-bench: %u processors, load %s\n", std::thread::hardware_concurrency(),
                 Load().c_str());
    // Each benchmark adds to this list, so the order of the calls is the order of the rows.
    std::vector<Row> rows;
    if (wanted("send"))
        SendLatency(settings, rows);
    if (wanted("reply"))
        ReplyLatency(settings, rows);
    if (wanted("idle"))
        IdleCost(settings, "/proc/self/exe", rows);
    if (wanted("flood"))
        FloodLoad(settings, rows);
    if (wanted("startup"))
        StartUp(settings, "/proc/self/exe", rows);
    if (wanted("keeper"))
        KeeperStop(settings, rows);
    if (wanted("stalled"))
        StalledLine(settings, rows);
    std::fprintf(stderr, "run-bench: load at the end %s\n", Load().c_str());
    PrintTable(rows);
    return 0;
}
