// Flood: the far end writes 1 MB/s, printable bytes and then random ones (zeros, bytes that start
// no character, cut Shift JIS), while a 5 ms heartbeat timer measures how late the window's event
// loop gets round to it. Ours, then the bare reference under the same flood.
#include "Benchmarks.h"
#include "Lines.h"
#include "testkit/LinkKit.h"

#include <QTest>

#include <algorithm>

namespace {

constexpr double kRate = 1e6;
constexpr int kBeatMs = 5;

struct FloodFigures {
    double worstStallMs = 0;
    double p99StallMs = 0;
    double rssGrowthMb = 0;
    double rssPeakGrowthMb = 0;
    double anonGrowthMb = 0; // private memory only; the rest is pages of mapped files (fonts)
    std::uint64_t written = 0;
    std::uint64_t read = 0;
    double seconds = 0;
};

double ResidentMb() {
    return static_cast<double>(StatusField("VmRSS:")) / 1024.0;
}

double AnonymousMb() {
    return static_cast<double>(StatusField("RssAnon:")) / 1024.0;
}

// Floods `line` for `seconds` (half of each kind) while the heartbeat runs; `read` tells how many
// bytes the receiving side has taken so far.
template <typename ReadCount> FloodFigures Run(PtyPair& line, int seconds, ReadCount read) {
    FloodFigures f;
    std::vector<double> lateness;
    double peak = 0;
    std::int64_t last = NowNs();
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const std::int64_t now = NowNs();
        lateness.push_back(std::max(0.0, static_cast<double>(now - last) / 1e6 - kBeatMs));
        last = now;
        if (lateness.size() % 20 == 0)
            peak = std::max(peak, ResidentMb());
    });
    QTest::qWait(300);
    const double before = ResidentMb();
    const double anonBefore = AnonymousMb();
    const std::int64_t start = NowNs();
    last = start;
    beat.start(kBeatMs);
    for (FloodBytes kind : {FloodBytes::Printable, FloodBytes::Random}) {
        Flood flood(line, kRate, kind, 1234);
        QTest::qWait(seconds * 500);
        flood.Stop();
        f.written += flood.Written();
    }
    f.seconds = static_cast<double>(NowNs() - start) / 1e9;
    // What is still on its way through the line and the window.
    for (int i = 0; i < 300 && read() < f.written; ++i)
        QTest::qWait(10);
    QTest::qWait(200);
    beat.stop();
    f.read = read();
    const Summary s = Summarize(lateness);
    f.worstStallMs = s.max;
    f.p99StallMs = s.p99;
    f.rssGrowthMb = ResidentMb() - before;
    f.rssPeakGrowthMb = std::max(peak, ResidentMb()) - before;
    f.anonGrowthMb = AnonymousMb() - anonBefore;
    return f;
}

std::string Bytes(const FloodFigures& f) {
    return std::to_string(f.written) + " / " + std::to_string(f.read) + " (" +
           Fixed(static_cast<double>(f.written) / f.seconds / 1e6) + " MB/s)";
}

} // namespace

void FloodLoad(const Settings& settings, std::vector<Row>& rows) {
    FloodFigures ours, bare;
    {
        PtyPair line;
        line.UseAs(1);
        auto form = MakeShellWindow();
        std::atomic<std::uint64_t> count{0};
        TShellForm* window = form.get();
        form->Comm1.OnCommReceive = [&count, window](TObject* sender, std::uint16_t size) {
            count += size;
            window->Comm1CommReceive(sender, size);
        };
        form->show();
        form->Button1Click();
        ours = Run(line, settings.floodSeconds, [&] { return count.load(); });
    }
    {
        PtyPair line;
        BareWindow window(line.Path());
        window.show();
        bare = Run(line, settings.floodSeconds, [&] { return window.BytesRead.load(); });
    }
    const std::string span = std::to_string(settings.floodSeconds) + " s";
    rows.push_back({"4. Flood, 1 MB/s for " + span +
                        ": worst lateness of a 5 ms heartbeat, ms (p99 in brackets)",
                    Fixed(ours.worstStallMs) + " (" + Fixed(ours.p99StallMs) + ")",
                    Fixed(bare.worstStallMs) + " (" + Fixed(bare.p99StallMs) + ")", "< 50 ms",
                    ours.worstStallMs < 50 ? "yes" : "NO"});
    auto memory = [](const FloodFigures& f) {
        return Fixed(f.rssGrowthMb) + " / " + Fixed(f.rssPeakGrowthMb) + " / " +
               Fixed(f.anonGrowthMb);
    };
    rows.push_back(
        {"4. Flood: resident memory growth, MB: at the end / at the peak / anonymous only",
         memory(ours), memory(bare), "< 5 MB",
         ours.rssGrowthMb < 5 && ours.rssPeakGrowthMb < 5 ? "yes" : "NO"});
    rows.push_back({"4. Flood: bytes the far end wrote / the component read (rate the line took)",
                    Bytes(ours), Bytes(bare), "none lost",
                    ours.written == ours.read && ours.written > 0 ? "yes" : "NO"});
}
