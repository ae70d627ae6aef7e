// Start-up: from exec to the window first painted, and resident memory then, for each tool whose
// probe was built beside this program, against an empty Qt window of the same size started
// alternately with it.
#include "Benchmarks.h"

#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The window programs with a probe each, blank-separated, from the build's one list of them.
const char kTools[] = STARTUP_TOOLS;
constexpr double kTargetRatio = 1.3;

// The -1 values stay when the probe gave no complete report, as when it could not be started.
struct Start {
    double ms = -1;
    double cpuMs = -1; // user and system time of the whole start, all threads
    double rssMb = -1;
    int width = 0;
    int height = 0;
};

// Runs one probe to its end with its standard output on a pipe. The probe prints its own
// CLOCK_MONOTONIC time at the first paint, so subtracting the time taken here before the spawn
// gives the start-up time, without the delay of reading the pipe or of the probe's exit.
Start RunProbe(const std::string& program, const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // These pointers borrow the strings of program and args, which must stay unchanged until the
    // spawn returns.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const std::int64_t start = NowNs();
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go before the loop below: while it is open, read()
    // would never report the end of the output.
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while (failed == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    rusage usage{};
    // Reaps the child, after its output is drained, and collects the processor time of its whole
    // life, exit included.
    if (failed == 0)
        wait4(pid, nullptr, 0, &usage);
    long long shown = 0;
    long rssKb = 0;
    Start s;
    // Only a report with all four numbers counts. With start at 4,750,000,000 ns, "shown
    // 5000000000 51200 640 480" gives 250 ms and 50 MB.
    if (std::sscanf(text.c_str(), "shown %lld %ld %d %d", &shown, &rssKb, &s.width, &s.height) ==
        4) {
        s.ms = static_cast<double>(shown - start) / 1e6;
        s.rssMb = static_cast<double>(rssKb) / 1024.0;
        s.cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
    return s;
}

} // namespace

void StartUp(const Settings& settings, const char* self, std::vector<Row>& rows) {
    // Resolves the /proc/self/exe link to the real program, whose directory is where the probes
    // are looked for.
    const std::filesystem::path dir = std::filesystem::canonical(self).parent_path();
    const std::string empty = (dir / "startup_empty").string();
    std::istringstream tools(kTools);
    for (std::string tool; tools >> tool;) {
        const std::string probe = (dir / ("startup_" + tool)).string();
        // A tool whose probe was not built is left out and gets no row.
        if (!std::filesystem::exists(probe))
            continue;
        const Start first = RunProbe(probe, {}); // also warms the caches; not counted
        const std::vector<std::string> size{std::to_string(first.width),
                                            std::to_string(first.height)};
        // A label in the windows' language: a Japanese text loads the CJK font, as the tool does.
        std::vector<std::string> labelled = size;
        labelled.push_back("コマンドを入力してください");
        // Both forms of the empty window get an uncounted run too, so that the tool has no
        // advantage from warm caches.
        RunProbe(empty, size);
        RunProbe(empty, labelled);
        std::vector<double> ms, rss, cpu, emptyMs, emptyRss, emptyCpu, labelMs, labelRss, labelCpu;
        // The three programs take turns, so a change in the machine's load during the series falls
        // on all of them and hardly shifts the ratios.
        for (int i = 0; i < settings.startups; ++i) {
            const Start t = RunProbe(probe, {});
            const Start e = RunProbe(empty, size);
            const Start l = RunProbe(empty, labelled);
            ms.push_back(t.ms);
            rss.push_back(t.rssMb);
            cpu.push_back(t.cpuMs);
            emptyMs.push_back(e.ms);
            emptyRss.push_back(e.rssMb);
            emptyCpu.push_back(e.cpuMs);
            labelMs.push_back(l.ms);
            labelRss.push_back(l.rssMb);
            labelCpu.push_back(l.cpuMs);
        }
        const double m = Median(ms), r = Median(rss), em = Median(emptyMs), er = Median(emptyRss);
        const double lm = Median(labelMs), lr = Median(labelRss);
        const double c = Median(cpu), ec = Median(emptyCpu), lc = Median(labelCpu);
        // Wall time and memory must both hold against the unlabelled window: at 200 ms and 40 MB
        // for it, the limits are 260 ms and 52 MB. Processor time and the labelled window are
        // shown but not judged.
        const bool met = m <= em * kTargetRatio && r <= er * kTargetRatio;
        // The brackets hold the tool's ratios in the order of the figures before them, then its
        // time against the labelled window: 250 ms against 200 and 240 gives 1.25 first and 1.04
        // last.
        rows.push_back(
            {"5. Start-up " + std::string(tool) +
                 ": exec to window shown, ms / processor ms / MB resident (median of " +
                 std::to_string(settings.startups) +
                 "; ratios to the empty window; time to the labelled one)",
             Fixed(m, 1) + " / " + Fixed(c, 1) + " / " + Fixed(r, 1) + " (" + Fixed(m / em) +
                 " / " + Fixed(c / ec) + " / " + Fixed(r / er) + "; " + Fixed(m / lm) + ")",
             "empty " + size[0] + "×" + size[1] + ": " + Fixed(em, 1) + " / " + Fixed(ec, 1) +
                 " / " + Fixed(er, 1) + "; with one label: " + Fixed(lm, 1) + " / " + Fixed(lc, 1) +
                 " / " + Fixed(lr, 1),
             "≤ 1.3× the empty window", met ? "yes" : "NO"});
    }
}
