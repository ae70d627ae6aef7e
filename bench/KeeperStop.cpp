// The stop after the tool's death: a tool holding a jog button (the fault suite's speed-table
// probe, its own line keeper as the tool is) is killed with SIGKILL, or the pure Wayland compositor
// it runs in (Weston, headless) is; the time from the kill to the first byte of the stop at the far
// end of the pseudo-terminal. Nothing of the tool runs then: the keeper sends it.
#include "Benchmarks.h"
#include "testkit/Displays.h"
#include "testkit/PtyPair.h"

#include <csignal>
#include <optional>
#include <poll.h>

namespace {

constexpr double kTargetMs = 1000; // the keeper ends within a second of the tool

enum class Death { Killed, CompositorGone };

// One run: the milliseconds from the kill to the stop's first byte, or -1.
double StopAfter(Death death, std::string& why) {
    std::optional<OwnWaylandDisplay> session;
    std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
    if (death == Death::CompositorGone) {
        session.emplace();
        if (!session->Why().empty()) {
            why = session->Why();
            return -1;
        }
        environment = session->Variables();
    }
    PtyPair line;
    environment.push_back("COM1=" + line.Path());
    Program tool(RATETABLE_PROBE_PATH, {"press:BitBtn1"}, environment);
    if (tool.ReadLine(std::chrono::seconds(20)) != "ready" ||
        line.Receive(5, std::chrono::seconds(10)) != "#:Mn#") {
        why = "the probe did not start its jog";
        return -1;
    }
    const std::int64_t killed = NowNs();
    if (session)
        session->Kill();
    else
        tool.Signal(SIGKILL);
    pollfd p{line.Master(), POLLIN, 0};
    if (poll(&p, 1, 5000) != 1 || (p.revents & POLLIN) == 0) {
        why = "no stop within 5 s";
        return -1;
    }
    const std::int64_t arrived = NowNs();
    if (line.Receive(5, std::chrono::seconds(5)) != "#:Qn#") {
        why = "not the jog's stop";
        return -1;
    }
    tool.Ended();
    return static_cast<double>(arrived - killed) / 1e6;
}

} // namespace

void KeeperStop(const Settings& settings, std::vector<Row>& rows) {
    const struct {
        Death death;
        const char* what;
    } kinds[] = {
        {Death::Killed, "the tool killed (SIGKILL)"},
        {Death::CompositorGone, "its Wayland compositor killed (Weston headless)"},
    };
    for (const auto& kind : kinds) {
        std::vector<double> samples;
        std::string why;
        for (int i = 0; i < settings.deaths && why.empty(); ++i) {
            const double ms = StopAfter(kind.death, why);
            if (ms >= 0)
                samples.push_back(ms);
        }
        const Summary s = Summarize(samples);
        Row row{"6. Stop after " + std::string(kind.what) +
                    ": kill to the stop's first byte on the line, ms: median / p99 / max (" +
                    std::to_string(samples.size()) + ")",
                why.empty() ? Triple(s) : "not measured: " + why, "-",
                "< " + Fixed(kTargetMs, 0) + " ms", ""};
        if (why.empty())
            row.met = s.max < kTargetMs ? "yes" : "NO";
        rows.push_back(row);
    }
}
