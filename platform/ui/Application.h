// The application object and its standard exception report: a modal error box with the error
// icon, one OK button and the program's name as caption.
//
// Errors raised on any thread end up in HandleException (Exception.h). On the window's thread the
// box is shown at once. From another thread (the serial watcher) the report is handed to the
// window's thread and the reporting thread waits until the box has been closed, so no further
// notification arrives while it is open. When the window closes, CloseErrorReports drops reports
// not yet shown and releases every waiting thread, so closing never deadlocks on a report.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>
#include <string>

// The box's text: the message in the windows' language, with "." added when its last character
// sorts after "." (a double-byte character counts as one).
QString ErrorBoxText(const std::string& message);

// The box, not yet shown; the caller owns it. The detail of the error being reported
// (ReportDetail) is its informative text.
std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& message);

// Shows the box modally on the window's thread.
void ShowErrorBox(const std::string& message);

// Routes HandleException to `show` (ShowErrorBox unless a test gives its own), on the window's
// thread, as described at the top. Reports are open again after each install.
void InstallErrorReport(std::function<void(const std::string&)> show = ShowErrorBox);
void CloseErrorReports();
// Shows reports again, for a window that opens after another closed.
void OpenErrorReports();

// Called just before any modal box opens, so controls that are being held down (the jog pad) can
// let go: the box takes the mouse and their release would never arrive. A hook belongs to an
// owner, which removes its hooks before it goes.
void AddModalHook(const void* owner, std::function<void()> hook);
void RemoveModalHooks(const void* owner);
void RunModalHooks();

// Whether a report is being shown right now (an error box is open), on the window's thread.
bool ReportShowing();

// The widget style the windows were designed for.
void UseClassicStyle();

// From now on, also when the program is ended by exit() (Qt does so when the display goes away),
// the windows' close handlers run first. Call it once the windows have been drawn.
void CloseWindowsEvenAtExit();

// Unless the user has chosen a platform (QT_QPA_PLATFORM), asks Qt for X11 first and Wayland
// after it: under X11 (XWayland too) the windows keep their designed screen positions, and when
// the display goes the program ends through exit(), so the windows' close still runs. A pure
// Wayland session (no XWayland) gets Wayland, where Qt ends a program that lost its display
// with _exit(): no close step runs then, the window manager places the windows.
void PreferX11();

// Whether the program has a display to try: a platform chosen by the user (QT_QPA_PLATFORM, or
// -platform or -display among the arguments), or DISPLAY or WAYLAND_DISPLAY set. Without one Qt
// would abort with a message about reinstalling; TApplication says "no display" instead and
// ends the program with status 1, and so it does when Qt can open none of the displays named.
bool DisplayNamed(int argc, char** argv);

class TApplication {
public:
    // Initialises the windowing application (DisplayNamed and PreferX11 first); the program's
    // name comes from argv[0]. SIGTERM, SIGINT and SIGHUP close the windows as the user would, so
    // they end what they started. SIGPIPE is ignored: a write to a pipe whose reader has gone
    // (standard error piped into a pager that was closed) is an error, not the end of the program.
    TApplication(int& argc, char** argv);
    ~TApplication();
    // Runs the event loop until the last window closes; returns the exit code.
    int Run();

private:
    struct Prepared {
        Prepared(int argc, char** argv);
    } prepared_; // before app_: the platform is chosen when app_ is made
    QApplication app_;
    std::unique_ptr<QObject> signalWatch_;
};
