/*
 * Drives a TShellForm with simulated mouse events and reads back what they queued. The text in
 * Edit1 counts as queued only while Timer2 is enabled, and taking it resets both, so no text is
 * reported twice.
 */
#include "ShellTestKit.h"

#include <QTest>

namespace {

// childAt gives null where no child control lies; the form itself then receives the event.
QWidget* ControlAt(TShellForm& form, QPoint windowPoint) {
    QWidget* target = form.childAt(windowPoint);
    return target != nullptr ? target : &form;
}

void Reset(TShellForm& form) {
    form.Timer2->SetEnabled(false);
    form.Edit1->setText(QStringLiteral("(nothing)"));
}

} // namespace

QString TakeQueued(TShellForm& form) {
    QString queued = form.Timer2->Enabled() ? form.Edit1->text() : QString();
    Reset(form);
    return queued;
}

QString ClickAndTakeQueued(TShellForm& form, QPoint windowPoint) {
    Reset(form);
    QWidget* target = ControlAt(form, windowPoint);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&form, windowPoint));
    return TakeQueued(form);
}

void PressAt(TShellForm& form, QPoint windowPoint) {
    QWidget* target = ControlAt(form, windowPoint);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&form, windowPoint));
}

void ReleaseAt(TShellForm& form, QPoint windowPoint) {
    QWidget* target = ControlAt(form, windowPoint);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&form, windowPoint));
}
