// A stop on a stalled line: the far end's output is stopped (tcflow TCOOFF on the pty master, as
// an XOFF does) at 9600 and at 4800 bit/s. The send timer is fired by hand: the stop's first try,
// which fails after the whole send's bound and opens a box, then tick after tick of tries again,
// each timed as long as it holds the window's thread. Once the output runs again, the next tick
// must send the stop. The reference is the first try: what every tick held the window before the
// tries again were bounded.
#include "Benchmarks.h"
#include "Lines.h"

#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "testkit/PtyPair.h"

#include <QTest>

#include <termios.h>
#include <unistd.h>

namespace {

constexpr double kTargetMs = 200; // a retry stays within what a user takes as a short pause
const QString kStop = "#:Qn#";

double MsSince(std::int64_t start) {
    return static_cast<double>(NowNs() - start) / 1e6;
}

// One speed: the rows for the first try and for the ticks after it.
void AtSpeed(int bitsPerSecond, int ticks, std::vector<Row>& rows) {
    PtyPair line;
    line.UseAs(1);
    auto form = MakeShellWindow();
    if (bitsPerSecond == 4800)
        form->RadioButton2Click();
    form->Timer2->SetInterval(3'600'000); // only the bench fires it
    form->Button1Click();
    const int near = DescriptorOn(line.Path(), line.Master());
    std::size_t boxes = 0;
    InstallErrorReport([&](const std::string&) { ++boxes; });

    tcflow(near, TCOOFF);
    form->QueueStop(kStop);
    std::int64_t start = NowNs();
    Guarded(form->Timer2->OnTimer);
    const double first = MsSince(start);
    std::vector<double> retries;
    for (int i = 0; i < ticks && form->Timer2->Enabled(); ++i) {
        start = NowNs();
        Guarded(form->Timer2->OnTimer);
        retries.push_back(MsSince(start));
    }
    tcflow(near, TCOON);
    Guarded(form->Timer2->OnTimer);
    const std::string got = line.ReceiveAll(std::chrono::milliseconds(300));
    const bool sent = !form->Timer2->Enabled() && got == kStop.toStdString();
    SetExceptionReport(nullptr);
    close(near);

    const Summary s = Summarize(retries);
    const std::string speed = std::to_string(bitsPerSecond) + " bit/s";
    rows.push_back({"7. Stalled line, " + speed +
                        ": the window's thread held by each try again of the stop, ms: median / "
                        "p99 / max (" +
                        std::to_string(s.count) + " ticks; boxes " + std::to_string(boxes) +
                        ", sent once the line moved: " + (sent ? "yes" : "no") + ")",
                    Triple(s), Fixed(first) + " (the first try)",
                    "max < " + Fixed(kTargetMs, 0) + " ms, one box, sent after",
                    s.max < kTargetMs && boxes == 1 && sent ? "yes" : "NO"});
}

} // namespace

void StalledLine(const Settings& settings, std::vector<Row>& rows) {
    for (int speed : {9600, 4800})
        AtSpeed(speed, settings.retries, rows);
}
