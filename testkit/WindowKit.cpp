/*
 * Runs a shell window against a pseudo-terminal inside a gtest fixture. SetUp binds the line and
 * starts capturing reports, MakeWindow builds the form, and Start needs that form to exist. Heard
 * then polls the master end while the event loop runs.
 */
#include "WindowKit.h"

#include "Application.h"

#include <algorithm>
#include <ostream>
#include <unistd.h>

const TShellLayout kFaultLayout = {
    .Caption = "fault test",
    .Position = {7, 4},
    .ClientSize = {670, 260},
    .Label1 = {312, 8},
    .Edit1 = {304, 24, 241, 20},
    .Edit1Text = "#:*V#",
    .Button2 = {560, 24},
    .Label2 = {312, 48},
    .Edit2 = {304, 64, 241, 20},
    .Panel1 = {24, 112, 620, 140},
};

Resources ResourcesBesides(const PtyPair& line) {
    // An open master is left out, so counts match whether or not a test closed it.
    return {OpenDescriptorCount() - (line.Master() >= 0 ? 1 : 0), ThreadCount()};
}

void PrintTo(const Resources& r, std::ostream* os) {
    *os << r.descriptors << " descriptors, " << r.threads << " threads";
}

void WindowFault::SetUp() {
    line.UseAs(1);
    InstallErrorReport([this](const std::string& message) {
        // The hook runs before the push, so it sees only earlier reports.
        if (onReport)
            onReport();
        reports.push_back(message);
    });
}

void WindowFault::TearDown() {
    // The form goes first, while reports raised by its destruction are still captured.
    form.reset();
    SetExceptionReport(nullptr);
}

void WindowFault::MakeWindow(const std::function<void(TShellForm&)>& fill) {
    form = std::make_unique<TShellForm>(kFaultLayout);
    if (fill)
        fill(*form);
    form->show();
    QTest::qWait(10);
}

void WindowFault::Start() {
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // A failure returns from Start only; the calling test continues.
    ASSERT_TRUE(form->Comm1.IsOpen()) << (reports.empty() ? "" : reports.back());
}

int WindowFault::ReportsStartingWith(const std::string& prefix) const {
    int n = 0;
    for (const std::string& r : reports)
        n += r.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

std::string WindowFault::Heard(std::size_t count, int limitMs) {
    std::string got;
    WaitFor(
        [&] {
            char buffer[256];
            // Never reads past `count`: for 300, at most 256 bytes, then the rest.
            const std::size_t want = std::min(count - got.size(), sizeof buffer);
            const ssize_t n = read(line.Master(), buffer, want); // the far end does not block
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
            return got.size() >= count;
        },
        limitMs);
    return got;
}
