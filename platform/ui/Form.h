// A fixed dialog window: client size and screen position as designed, no resizing, no minimise or
// maximise box. Its controls are its Qt children, each named after its designer name.
#pragma once

#include <QWidget>

#include <functional>

class TForm : public QWidget {
public:
    TForm(const char* name, const QString& caption, QPoint position, QSize clientSize);

    // Runs when the user or the program closes the window, before anything is destroyed.
    std::function<void()> OnClose;

protected:
    void closeEvent(QCloseEvent* event) override;
};
