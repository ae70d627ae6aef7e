// A tool as its user runs it, up to the moment the mount moves: the speed-table window opens on
// COM1, START is pressed, and the jog button "DU" is pressed and held. Prints "held" then, and
// runs until it is closed, the way the program itself would be (a signal, a logout). QIRA_TRACE
// names a trace, as for the tools.
#include "apps/ratetable/Unit1.h"
#include "platform/core/LineTrace.h"
#include "platform/ui/Application.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (const char* trace = std::getenv("QIRA_TRACE"))
        StartTrace(trace);
    TApplication application(argc, argv);
    TForm1 form;
    form.show();
    QTimer::singleShot(0, &form, [&form] {
        // Drawn first, as it is by the time a user presses anything.
        [[maybe_unused]] const bool shown = QTest::qWaitForWindowExposed(&form);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QTest::mousePress(form.findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
        std::puts(form.Comm1.IsOpen() ? "held" : "not started");
        std::fflush(stdout);
    });
    return application.Run();
}
