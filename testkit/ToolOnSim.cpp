/*
 * Runs a tool's window against a simulator process and drives it with mouse events. The
 * constructor takes the simulator's first output line as the device for COM1, so it must run
 * before Start opens the port. Click and Send share one path: empty the reply box, act, then run
 * the event loop until the reply matches or time runs out.
 */
#include "ToolOnSim.h"

#include "platform/core/Exception.h"
#include "platform/ui/Application.h"

#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int kPatienceMs = 5000;

QWidget* Control(TShellForm& form, const char* name) {
    auto* widget = form.findChild<QWidget*>(QString::fromUtf8(name));
    if (widget == nullptr)
        throw std::runtime_error(std::string("no control ") + name);
    return widget;
}

} // namespace

ToolOnSim::ToolOnSim() : sim_(MOUNTSIM_PATH, {"--pty"}) {
    const std::string line = sim_.FirstLine();
    if (line.empty())
        throw std::runtime_error("the simulator did not start");
    setenv("COM1", line.c_str(), 1);
    // The handler holds `this`, so the destructor must remove it before reports_ goes away.
    InstallErrorReport([this](const std::string& message) { reports_.push_back(message); });
}

ToolOnSim::~ToolOnSim() {
    SetExceptionReport(nullptr);
}

bool ToolOnSim::Start(TShellForm& form) {
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    return form.Comm1.IsOpen();
}

QString ToolOnSim::WaitForReply(TShellForm& form, const QString& pattern) {
    // Anchored to the whole text: the pattern "12" does not accept "120".
    const QRegularExpression expected(QRegularExpression::anchoredPattern(pattern));
    // When it never matches, the caller sees the text that came instead.
    [[maybe_unused]] const bool matched =
        QTest::qWaitFor([&] { return expected.match(form.Edit2->text()).hasMatch(); }, kPatienceMs);
    return form.Edit2->text();
}

QString ToolOnSim::Click(TShellForm& form, const char* name, const QString& pattern) {
    // Without this, the previous reply could match the pattern before the new one arrives.
    form.Edit2->clear();
    QTest::mouseClick(Control(form, name), Qt::LeftButton);
    return WaitForReply(form, pattern);
}

QString ToolOnSim::Send(TShellForm& form, const QString& command, const QString& pattern) {
    form.Edit2->clear();
    form.Edit1->setText(command);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    return WaitForReply(form, pattern);
}

void ToolOnSim::Press(TShellForm& form, const char* name) {
    QTest::mousePress(Control(form, name), Qt::LeftButton);
}

void ToolOnSim::Release(TShellForm& form, const char* name) {
    QTest::mouseRelease(Control(form, name), Qt::LeftButton);
}

void ToolOnSim::Wait(int ms) {
    QTest::qWait(ms);
}
