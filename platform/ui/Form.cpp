/*
 * Sets up a fixed-size top-level window and turns Qt's close event into a guarded call of OnClose.
 */
#include "Form.h"

#include "Fonts.h"
#include "platform/core/Exception.h"

#include <QCloseEvent>

TForm::TForm(const char* name, const QString& caption, QPoint position, QSize clientSize)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QString::fromUtf8(name));
    setWindowTitle(caption);
    setFont(UiFont());
    setFixedSize(clientSize);
    move(position);
}

void TForm::closeEvent(QCloseEvent* event) {
    if (OnClose)
        Guarded(OnClose);
    // Reached even when OnClose throws, as Guarded reports the exception: a failing handler does
    // not keep the window open.
    event->accept();
}
