/*
 * Plays mouse and keyboard input on the window and hands back the command text it left waiting in
 * Edit1. An enabled Timer2 is the sign that something waits; TakeQueued then runs that timer's
 * handler at once instead of waiting for it. Clicks and the Tab walk empty the queue first, so a
 * result belongs to one input.
 */
#include "WindowInput.h"

#include "platform/core/Exception.h"

#include <QApplication>
#include <QTest>

namespace {

QWidget* ControlAt(TShellForm& form, QPoint windowPoint) {
    QWidget* target = form.childAt(windowPoint);
    return target != nullptr ? target : &form;
}

} // namespace

QString TakeQueued(TShellForm& form) {
    if (!form.Timer2->Enabled())
        return QString();
    // Copied before the handler runs, so nothing the handler does to the box can change the
    // result.
    const QString queued = form.Edit1->text();
    // Sent as the send timer sends it, so the window's send policy sees every step and the next
    // input starts from a state the window can be in.
    Guarded(form.Timer2->OnTimer);
    return queued;
}

QString ClickAndTakeQueued(TShellForm& form, QPoint windowPoint) {
    TakeQueued(form);
    QWidget* target = ControlAt(form, windowPoint);
    // QTest wants the target's own coordinates: window point (110, 60) on a control at (100, 50)
    // becomes (10, 10).
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&form, windowPoint));
    return TakeQueued(form);
}

QString ClickInPanel(TShellForm& form, QPoint panel, const QRect& place) {
    return ClickAndTakeQueued(form, panel + place.center());
}

std::vector<QPoint> ClickPoints(const QRect& visible) {
    // QRect's bottomRight is the last pixel inside: a 40 by 20 rectangle at (10, 20) gives (29,
    // 29), (11, 21) and (48, 38).
    return {visible.center(), visible.topLeft() + QPoint(1, 1),
            visible.bottomRight() - QPoint(1, 1)};
}

void PressAt(TShellForm& form, QPoint windowPoint) {
    QWidget* target = ControlAt(form, windowPoint);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&form, windowPoint));
}

void ReleaseAt(TShellForm& form, QPoint windowPoint) {
    QWidget* target = ControlAt(form, windowPoint);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier,
                        target->mapFrom(&form, windowPoint));
}

std::map<QString, QString> TabAndPress(TShellForm& form, const std::set<QString>& names) {
    std::map<QString, QString> queued;
    form.Edit1->setFocus();
    TakeQueued(form);
    for (int i = 0; i < 2 * static_cast<int>(form.findChildren<QWidget*>().size()); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (names.count(focused->objectName()) != 0) {
            QTest::keyClick(focused, Qt::Key_Space);
            // A control reached again overwrites its entry; one never reached has none, while one
            // that queued nothing has an empty text.
            queued[focused->objectName()] = TakeQueued(form);
        }
    }
    return queued;
}
