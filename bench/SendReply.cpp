// Send latency (a click on a panel button to the first byte at the far end) and reply latency
// (the far end writing to the reply box showing it), each beyond the 50 ms the design waits, for
// the shell and, click for click, for the bare Qt reference.
#include "Benchmarks.h"
#include "Lines.h"

#include <QTest>

#include <unistd.h>

namespace {

constexpr double kDesignWaitMs = 50.0;
constexpr int kLimitMs = 2000;
constexpr int kGapMs = 70; // lets the reply timer of the previous sample fire first

double OverheadMs(std::int64_t from, std::int64_t to) {
    return to < 0 ? 1e9 : static_cast<double>(to - from) / 1e6 - kDesignWaitMs;
}

// One click on `button`; the overhead beyond the wait until bytes reached the far end.
double Click(QPushButton* button, ArrivalClock& clock, QEventLoop& loop) {
    clock.Arm(&loop);
    const std::int64_t start = NowNs();
    QTest::mouseClick(button, Qt::LeftButton);
    RunUntilQuit(loop, kLimitMs);
    clock.Disarm();
    const double overhead = OverheadMs(start, clock.Arrival());
    QTest::qWait(kGapMs);
    return overhead;
}

// The far end writes `reply`; the overhead beyond the gather until `box` showed it.
double Reply(int farEnd, const std::string& reply, QLineEdit* box, QEventLoop& loop) {
    std::int64_t shown = -1;
    auto connection = QObject::connect(box, &QLineEdit::textChanged, &loop, [&] {
        shown = NowNs();
        loop.quit();
    });
    const std::int64_t start = NowNs();
    [[maybe_unused]] ssize_t n = write(farEnd, reply.data(), reply.size());
    RunUntilQuit(loop, kLimitMs);
    QObject::disconnect(connection);
    const double overhead = OverheadMs(start, shown);
    QTest::qWait(kGapMs);
    return overhead;
}

Row LatencyRow(const char* measure, const std::vector<double>& ours,
               const std::vector<double>& reference, double targetP99) {
    const Summary o = Summarize(ours);
    const Summary r = Summarize(reference);
    return {std::string(measure) + ", ms beyond 50 ms: median / p99 / max (" +
                std::to_string(o.count) + " each)",
            Triple(o), Triple(r), "p99 < " + Fixed(targetP99, 0) + " ms",
            o.p99 < targetP99 ? "yes" : "NO"};
}

// The shell on COM1 and the bare reference, each on a pseudo-terminal of its own, shown and
// started.
struct SideBySide {
    PtyPair line, bareLine;
    std::unique_ptr<TShellForm> form;
    std::unique_ptr<BareWindow> bare;

    SideBySide() {
        line.UseAs(1);
        form = MakeShellWindow();
        form->show();
        form->Button1Click();
        bare = std::make_unique<BareWindow>(bareLine.Path());
        bare->show();
        QTest::qWait(200);
    }
};

} // namespace

void SendLatency(const Settings& settings, std::vector<Row>& rows) {
    QEventLoop loop;
    SideBySide both;
    ArrivalClock clock(both.line.Master()), bareClock(both.bareLine.Master());

    std::vector<double> ours, reference;
    for (int i = 0; i < settings.clicks; ++i) {
        // Alternating which goes first, so neither always follows the other's work.
        if (i % 2 == 0)
            ours.push_back(Click(PanelButton(*both.form), clock, loop));
        reference.push_back(Click(both.bare->Button, bareClock, loop));
        if (i % 2 == 1)
            ours.push_back(Click(PanelButton(*both.form), clock, loop));
    }
    rows.push_back(LatencyRow("1. Send: click on a panel button to the first byte at the far end",
                              ours, reference, 1.0));
}

void ReplyLatency(const Settings& settings, std::vector<Row>& rows) {
    QEventLoop loop;
    SideBySide both;

    std::vector<double> ours, reference;
    for (int i = 0; i < settings.clicks; ++i) {
        const std::string reply = "12:34:" + std::to_string(10000 + i) + "#";
        if (i % 2 == 0)
            ours.push_back(Reply(both.line.Master(), reply, both.form->Edit2, loop));
        reference.push_back(Reply(both.bareLine.Master(), reply, both.bare->Reply, loop));
        if (i % 2 == 1)
            ours.push_back(Reply(both.line.Master(), reply, both.form->Edit2, loop));
    }
    rows.push_back(
        LatencyRow("2. Reply: far end writes to the reply box showing it", ours, reference, 2.0));
}
