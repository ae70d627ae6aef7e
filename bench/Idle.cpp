// Idle cost: the shell with its port open and no traffic, beside an empty Qt window, both child
// processes measured over the same seconds. Each child measures itself and prints one line.
#include "Benchmarks.h"
#include "Lines.h"
#include "testkit/LinkKit.h"

#include "platform/ui/Application.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Keeps the cost of showing the window and opening the port out of the figures: the first snapshot
// waits this long.
constexpr int kSettleMs = 1000;

// The -1 defaults remain when a child prints nothing, and IdleCost then reports "NO" for the
// shell.
struct IdleFigures {
    double cpuMs = -1;
    long voluntary = -1;
    long involuntary = -1;
    long watcherWakes = -1; // -1: no watcher thread
};

struct Snapshot {
    double cpu;
    rusage usage;
    long watcher;
};

// The processor time and switches cover the whole process, while the watcher count belongs to one
// thread and stays -1 without a valid id.
Snapshot Take(pid_t watcher) {
    Snapshot s{CpuSeconds(), {}, -1};
    getrusage(RUSAGE_SELF, &s.usage);
    if (watcher > 0)
        s.watcher = StatusField("voluntary_ctxt_switches:", 0, watcher);
    return s;
}

// Starts `self --idle-child kind seconds` with its standard output on a pipe.
pid_t Spawn(const char* self, const char* kind, int seconds, int& output) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const std::string secondsText = std::to_string(seconds);
    pid_t pid = fork();
    if (pid == 0) {
        // Standard output must point at the pipe before both original ends are closed; the new
        // program inherits it through execl.
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl(self, self, "--idle-child", kind, secondsText.c_str(), nullptr);
        // Reached only if execl fails. _exit leaves without flushing stdio buffers copied from the
        // parent.
        _exit(127);
    }
    // The parent must drop its write end, or Collect would never see the end of the output.
    close(pipeEnds[1]);
    output = pipeEnds[0];
    return pid;
}

IdleFigures Collect(pid_t pid, int output) {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(output, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(output);
    waitpid(pid, nullptr, 0);
    IdleFigures f;
    std::sscanf(text.c_str(), "idle %lf %ld %ld %ld", &f.cpuMs, &f.voluntary, &f.involuntary,
                &f.watcherWakes);
    return f;
}

} // namespace

int IdleChild(const char* kind, int seconds) {
    int argc = 1;
    char name[] = "idle";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    UseClassicStyle();
    InstallErrorReport(
        [](const std::string& message) { std::fprintf(stderr, "report: %s\n", message.c_str()); });
    const bool shell = std::strcmp(kind, "shell") == 0;
    // Declared before the form, so the form is destroyed first and the line outlives it.
    PtyPair line;
    line.UseAs(1);
    std::unique_ptr<TShellForm> form;
    QWidget empty;
    if (shell) {
        form = MakeShellWindow();
        form->show();
        form->Button1Click();
    } else {
        empty.setFixedSize(670, 160);
        empty.show();
    }
    pid_t watcher = -1;
    Snapshot start{};
    // The thread id is looked up once, after settling, so both snapshots read the same thread.
    QTimer::singleShot(kSettleMs, [&] {
        watcher = ThreadId("CommWatch");
        start = Take(watcher);
    });
    // Both timers count from the same moment: for 10 seconds they fire at 1000 and 11000 ms. The
    // snapshot comes before the printing, which therefore isn't measured.
    QTimer::singleShot(kSettleMs + seconds * 1000, [&] {
        const Snapshot end = Take(watcher);
        std::printf("idle %.3f %ld %ld %ld\n", (end.cpu - start.cpu) * 1e3,
                    end.usage.ru_nvcsw - start.usage.ru_nvcsw,
                    end.usage.ru_nivcsw - start.usage.ru_nivcsw,
                    watcher > 0 ? end.watcher - start.watcher : -1);
        std::fflush(stdout);
        QApplication::quit();
    });
    return QApplication::exec();
}

void IdleCost(const Settings& settings, const char* self, std::vector<Row>& rows) {
    int shellOut = -1, emptyOut = -1;
    // Both children start before either is collected; Collect blocks until its child ends, so
    // collecting earlier would run them one after the other.
    pid_t shellPid = Spawn(self, "shell", settings.idleSeconds, shellOut);
    pid_t emptyPid = Spawn(self, "empty", settings.idleSeconds, emptyOut);
    const IdleFigures shell = Collect(shellPid, shellOut);
    const IdleFigures empty = Collect(emptyPid, emptyOut);

    const std::string span = std::to_string(settings.idleSeconds) + " s";
    // Processor time is counted in scheduler ticks' worth of precision; 1 ms either way is noise.
    const bool cpuMet = shell.cpuMs >= 0 && shell.cpuMs <= empty.cpuMs * 1.1 + 1.0;
    rows.push_back({"3. Idle, port open, " + span + ": processor time, ms", Fixed(shell.cpuMs),
                    Fixed(empty.cpuMs) + " (empty window)", "within 10% of the empty window",
                    cpuMet ? "yes" : "NO"});
    rows.push_back({"3. Idle: context switches, voluntary / involuntary",
                    std::to_string(shell.voluntary) + " / " + std::to_string(shell.involuntary),
                    std::to_string(empty.voluntary) + " / " + std::to_string(empty.involuntary), "",
                    ""});
    // A watcher that was not found shows as -1 and counts as "NO", not as zero wake-ups.
    rows.push_back({"3. Idle: wake-ups of the watcher thread", std::to_string(shell.watcherWakes),
                    "-", "0", shell.watcherWakes == 0 ? "yes" : "NO"});
}
