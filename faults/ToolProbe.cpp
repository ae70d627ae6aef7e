// A tool as its user runs it, up to the moment a test ends it: the window opens on COM1, START is
// pressed, and the steps given as arguments are done as a user does them, each waiting for the
// send timer, so that what it queued has gone:
//   press:NAME   press the button NAME and hold it (a jog button)
//   click:NAME   click the button NAME (a panel command)
//   type:TEXT    type TEXT into the command line in place of what it held
//   send         click the send button
//   tip:N        print the tool tip of the choice COMN, as resting the mouse on it shows it
// Then prints "ready" ("not started" when the port did not open) and runs until it is ended: a
// signal, the display going away, or "close" (or the end) on standard input, which closes the
// window as its close button does. QIRA_TRACE names a trace, as for the tools. Built once per
// tool it is needed for (fault_probe_<tool>), as the tool itself is: its own line keeper too.
#include "Unit1.h"
#include "platform/core/LineTrace.h"
#include "platform/keeper/Keeper.h"
#include "platform/ui/Application.h"
#include "termlib/shell/PortTips.h"

#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Do(TForm1& form, const std::string& step) {
    const std::string kind = step.substr(0, step.find(':'));
    const std::string what = step.substr(kind.size() + (kind.size() < step.size() ? 1 : 0));
    auto* button = form.findChild<QPushButton*>(QString::fromStdString(what));
    if (kind == "press" && button != nullptr)
        QTest::mousePress(button, Qt::LeftButton);
    else if (kind == "click" && button != nullptr)
        QTest::mouseClick(button, Qt::LeftButton);
    else if (kind == "type") {
        form.Edit1->clear();
        QTest::keyClicks(form.Edit1, QString::fromStdString(what));
    } else if (kind == "send") {
        QTest::mouseClick(form.Button2, Qt::LeftButton);
    } else if (kind == "tip") {
        const QString tip = PortTipText(std::atoi(what.c_str())).replace('\n', " | ");
        std::printf("tip: %s\n", tip.toStdString().c_str());
    } else
        std::fprintf(stderr, "probe: no such step: %s\n", step.c_str());
    [[maybe_unused]] const bool sent = QTest::qWaitFor([&] { return !form.Timer2->Enabled(); });
}

} // namespace

int main(int argc, char** argv) {
    if (const auto status = RunAsLineKeeper(argc, argv))
        return *status;
    const std::vector<std::string> steps(argv + 1, argv + argc);
    int qtArgc = 1;
    if (const char* trace = std::getenv("QIRA_TRACE"))
        StartTrace(trace);
    TApplication application(qtArgc, argv);
    TForm1 form;
    form.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char bytes[64];
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0 || std::string(bytes, static_cast<std::size_t>(n)).find("close") == 0) {
            input.setEnabled(false);
            form.close();
        }
    });
    QTimer::singleShot(0, &form, [&] {
        // Drawn first, as it is by the time a user presses anything.
        [[maybe_unused]] const bool shown = QTest::qWaitForWindowExposed(&form);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        for (const std::string& step : steps)
            Do(form, step);
        std::puts(form.Comm1.IsOpen() ? "ready" : "not started");
        std::fflush(stdout);
    });
    return application.Run();
}
