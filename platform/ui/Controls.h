// The controls the tools' windows are made of, on Qt widgets. Each carries its designer name as
// its Qt object name and is placed in pixels relative to its parent, exactly as designed. Event
// handlers are plain functions that run guarded: an exception is reported in the error box and
// never reaches Qt's event loop.
//
// Ownership: every control is made with new and a parent, and belongs to that parent from then
// on: Qt deletes it with the parent (the window, or the group box or panel it sits in). The
// window's members that point at controls are plain pointers, valid as long as the window is;
// nothing else deletes a control or holds one in a smart pointer. A control made without parent
// would be a window of its own that nobody owns, so the constructors take a parent always.
#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <functional>

// A caption drawn on its parent. Like a label drawn on the window's surface, it lies below every
// other control and takes no mouse input. Sized to fit its caption. Owned by its parent.
class TLabel : public QLabel {
public:
    TLabel(QWidget* parent, const char* name, const QString& caption, QPoint position);
    // Font pixel size and weight, text colour; a background colour makes it opaque.
    void SetFont(int pixelSize, bool bold = false);
    void SetColors(const QColor& text, const QColor& background = QColor());
    void SetCaption(const QString& caption);
};

// A push button. Its caption always shows whole: where the font this machine has is wider than
// the one the button was sized for, the caption is narrowed just enough to fit. Owned by its
// parent.
class TButton : public QPushButton {
public:
    TButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry);
    void SetFont(int pixelSize, bool bold = false);
    std::function<void()> OnClick;

private:
    void FitCaption();
};

// A button with press and release events for any mouse button. The keyboard can activate it, but
// that raises neither event. A hold that ends without a release (the window loses the mouse, the
// button is disabled or hidden) raises OnMouseUp as if released, so whatever a press started is
// always ended; the window ends holds itself when a modal box opens or it closes (EndHold).
// Owned by its parent (the panel the jog pad sits in).
class TBitBtn : public QPushButton {
public:
    TBitBtn(QWidget* parent, const char* name, const QString& caption, const QRect& geometry);
    std::function<void()> OnMouseDown;
    std::function<void()> OnMouseUp;

    // Ends a hold in progress as if released: raises OnMouseUp once. Nothing when not held.
    void EndHold();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool held_ = false;
};

// A one-line text box. Owned by its parent.
class TEdit : public QLineEdit {
public:
    TEdit(QWidget* parent, const char* name, const QString& text, const QRect& geometry);
    void SetFont(int pixelSize, bool bold = false);
    void SetTextColor(const QColor& color);
    // A box that only shows (the reply box): disabled, so nobody types or selects in it, yet its
    // text drawn in the normal text colour, not in the pale one of a disabled control.
    void ShowOnly();
};

// Owned by its parent, normally a TGroupBox, which also makes the buttons in it exclusive.
class TRadioButton : public QRadioButton {
public:
    TRadioButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry);
    std::function<void()> OnClick;
};

// A frame without caption that holds a group of radio buttons. Owned by its parent; owns the
// buttons made in it.
class TGroupBox : public QGroupBox {
public:
    TGroupBox(QWidget* parent, const char* name, const QRect& geometry);
};

// A borderless container; disabling it disables everything in it. Children outside its area are
// clipped from view but still take part in keyboard focus. Owned by its parent; owns the controls
// made in it.
class TPanel : public QWidget {
public:
    TPanel(QWidget* parent, const char* name, const QRect& geometry);
};

// A lowered box frame drawn on its parent, below the controls, taking no input. Owned by its
// parent.
class TBevel : public QFrame {
public:
    TBevel(QWidget* parent, const char* name, const QRect& geometry);
};

// Range, position, steps of 1 for arrows and for clicks beside the thumb, and OnChange on every
// change of position however caused (arrows, trough, keys, each step of a thumb drag). Setting
// the position to where it is reports nothing. It takes the focus like a button; its arrow keys
// step the way they point (right and down raise the position), page keys by one step, Home and
// End go to the ends. Owned by its parent.
class TScrollBar : public QScrollBar {
public:
    TScrollBar(QWidget* parent, const char* name, Qt::Orientation orientation,
               const QRect& geometry, int min, int max, int position);
    std::function<void()> OnChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
