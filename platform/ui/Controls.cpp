/*
 * Sets up thin Qt widgets: the constructors name and place each control, and captions pass through
 * UiText on the way in. Signals such as clicked and valueChanged, and the mouse overrides of
 * TBitBtn, lead to Run, which calls the window's handler under Guarded. The handlers are read when
 * the event comes, so a window may set them after making the control. TBitBtn alone keeps state of
 * its own, held_: a press sets it, and release, deactivation, disabling, hiding and loss of focus
 * all meet in EndHold, which clears it.
 */
#include "Controls.h"

#include "Fonts.h"
#include "Translation.h"
#include "platform/core/Exception.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

QString Name(const char* name) {
    return QString::fromUtf8(name);
}

// A handler nobody has set is skipped: calling an empty std::function would throw.
void Run(const std::function<void()>& handler) {
    if (handler)
        Guarded(handler);
}

} // namespace

TLabel::TLabel(QWidget* parent, const char* name, const QString& caption, QPoint position)
    : QLabel(UiText(caption), parent) {
    setObjectName(Name(name));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Plain text keeps Qt from reading a caption with tags in it as rich text.
    setTextFormat(Qt::PlainText);
    move(position);
    adjustSize();
    // Goes beneath the siblings that exist by now; controls made later are stacked above it
    // anyway.
    lower();
}

void TLabel::SetFont(int pixelSize, bool bold) {
    setFont(UiFont(pixelSize, bold));
    adjustSize();
}

void TLabel::SetColors(const QColor& text, const QColor& background) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, text);
    // Without a valid background the palette's present one stays, so a label once made opaque is
    // not made transparent again here.
    if (background.isValid()) {
        p.setColor(QPalette::Window, background);
        setAutoFillBackground(true);
    }
    setPalette(p);
}

void TLabel::SetCaption(const QString& caption) {
    setText(UiText(caption));
    adjustSize();
}

TButton::TButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
    : QPushButton(UiText(caption), parent) {
    setObjectName(Name(name));
    setGeometry(geometry);
    setAutoDefault(false);
    FitCaption();
    connect(this, &QPushButton::clicked, this, [this] { Run(OnClick); });
}

void TButton::SetFont(int pixelSize, bool bold) {
    setFont(UiFont(pixelSize, bold));
    FitCaption();
}

// Measures the caption in the current font against the width the style leaves for contents, so
// geometry and font must be set first. The stretch is a percentage rounded down: with 40 pixels of
// room and 50 needed it is 100 * 40 / 50 = 80. SetFont puts a new font in before calling this, so
// an earlier narrowing is not applied twice.
void TButton::FitCaption() {
    QStyleOptionButton option;
    option.initFrom(this);
    const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    const int needed = fontMetrics().horizontalAdvance(text());
    if (needed <= room || needed == 0)
        return;
    QFont narrowed = font();
    narrowed.setStretch(100 * room / needed);
    setFont(narrowed);
}

TBitBtn::TBitBtn(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
    : QPushButton(UiText(caption), parent) {
    setObjectName(Name(name));
    setGeometry(geometry);
    setAutoDefault(false);
}

// held_ is cleared before the handler runs: if OnMouseUp itself opens a box or disables the
// button, the nested call returns at once and the release is raised only once.
void TBitBtn::EndHold() {
    if (!held_)
        return;
    held_ = false;
    setDown(false);
    Run(OnMouseUp);
}

void TBitBtn::mousePressEvent(QMouseEvent* event) {
    QPushButton::mousePressEvent(event);
    if (held_)
        return; // a second mouse button during a hold starts nothing new
    // Set before OnMouseDown runs, so a handler that disables the button or opens a box already
    // finds a hold to end.
    held_ = true;
    Run(OnMouseDown);
}

void TBitBtn::mouseReleaseEvent(QMouseEvent* event) {
    QPushButton::mouseReleaseEvent(event);
    // buttons() holds what is still pressed after this release. With left and right both down,
    // letting go of left leaves right in it and the hold goes on; letting go of right ends it.
    if (event->buttons() == Qt::NoButton)
        EndHold();
}

// Both events also come when the window is activated or the button enabled, hence the second test
// in each pair. Disabling the parent panel reaches the button as EnabledChange too.
void TBitBtn::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow()) ||
        (event->type() == QEvent::EnabledChange && !isEnabled()))
        EndHold();
}

// Qt sends this also when a parent is hidden, so hiding the panel ends the hold.
void TBitBtn::hideEvent(QHideEvent* event) {
    QPushButton::hideEvent(event);
    EndHold();
}

void TBitBtn::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    // Focus leaving while the mouse is held means another window or a popup took over.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        EndHold();
}

TEdit::TEdit(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
    : QLineEdit(parent) {
    setObjectName(Name(name));
    setText(text);
    setGeometry(geometry);
    // setText leaves the cursor at the end; moving it back shows the start of a text longer than
    // the box.
    setCursorPosition(0);
}

void TEdit::SetFont(int pixelSize, bool bold) {
    setFont(UiFont(pixelSize, bold));
}

void TEdit::SetTextColor(const QColor& color) {
    QPalette p = palette();
    // Without a colour group this sets the active, inactive and disabled colours alike, so it also
    // works on a box after ShowOnly.
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void TEdit::ShowOnly() {
    setEnabled(false);
    QPalette p = palette();
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
    setPalette(p);
}

TRadioButton::TRadioButton(QWidget* parent, const char* name, const QString& caption,
                           const QRect& geometry)
    : QRadioButton(UiText(caption), parent) {
    setObjectName(Name(name));
    setGeometry(geometry);
    // clicked comes from the user's choice, not from setChecked, so a window can preset a button
    // without running OnClick.
    connect(this, &QRadioButton::clicked, this, [this] { Run(OnClick); });
}

TGroupBox::TGroupBox(QWidget* parent, const char* name, const QRect& geometry) : QGroupBox(parent) {
    setObjectName(Name(name));
    setGeometry(geometry);
}

TPanel::TPanel(QWidget* parent, const char* name, const QRect& geometry) : QWidget(parent) {
    setObjectName(Name(name));
    setGeometry(geometry);
}

TBevel::TBevel(QWidget* parent, const char* name, const QRect& geometry) : QFrame(parent) {
    setObjectName(Name(name));
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(geometry);
    lower();
}

TScrollBar::TScrollBar(QWidget* parent, const char* name, Qt::Orientation orientation,
                       const QRect& geometry, int min, int max, int position)
    : QScrollBar(orientation, parent) {
    setObjectName(Name(name));
    setGeometry(geometry);
    // The range must come before the position: in Qt's default range of 0 to 99 a position of 150
    // would be cut to 99.
    setRange(min, max);
    setSingleStep(1);
    setPageStep(1);
    setFocusPolicy(Qt::StrongFocus);
    setValue(position); // before the handler is connected: loading reports no change
    connect(this, &QScrollBar::valueChanged, this, [this] { Run(OnChange); });
}

void TScrollBar::keyPressEvent(QKeyEvent* event) {
    // Qt's scroll bars invert their keys to match the wheel; ours follow the arrows.
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        // triggerAction keeps the value within the range, so a key pressed at an end changes
        // nothing and OnChange is not run.
        triggerAction(SliderSingleStepAdd);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        triggerAction(SliderSingleStepSub);
        break;
    default:
        QScrollBar::keyPressEvent(event);
        return;
    }
    // Accepted, so the key does not travel on to the parent; the default branch leaves that
    // decision to Qt.
    event->accept();
}
