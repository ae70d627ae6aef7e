#include "Application.h"

#include "Form.h"
#include "Translation.h"
#include "platform/core/Exception.h"
#include "platform/core/StandardError.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

// Reports handed from other threads, and whether reports are still shown.
struct ReportState {
    std::mutex mutex;
    std::condition_variable done;
    bool closed = false;
    std::uint64_t generation = 0; // bumped by each close, so a late report from before is dropped
};

ReportState& reports() {
    static ReportState state;
    return state;
}

struct ModalHook {
    const void* owner;
    std::function<void()> hook;
};

std::vector<ModalHook>& modalHooks() {
    static std::vector<ModalHook> hooks;
    return hooks;
}

int reportsShowing = 0; // window's thread only

bool OnGuiThread() {
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

QString ErrorBoxText(const std::string& message) {
    QString text = UiMessage(message);
    if (!text.isEmpty()) {
        // The last character, whole even when it is outside the basic plane.
        QString last =
            text.back().isLowSurrogate() && text.size() > 1 ? text.right(2) : text.right(1);
        if (QString::compare(last, QStringLiteral(".")) > 0)
            text += QLatin1Char('.');
    }
    return text;
}

std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& message) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, QApplication::applicationName(),
                                             ErrorBoxText(message), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("ErrorBox"));
    if (!ReportDetail().empty())
        box->setInformativeText(UiDetailText(ReportDetail()));
    return box;
}

void ShowErrorBox(const std::string& message) {
    RunModalHooks();
    // A hook may have run a close asked for meanwhile (after a stop that held the line): the box
    // would stand alone, after the window.
    bool closed;
    {
        std::lock_guard lock(reports().mutex);
        closed = reports().closed;
    }
    if (closed) {
        SayOnStandardError(message);
        return;
    }
    MakeErrorBox(message)->exec();
}

void AddModalHook(const void* owner, std::function<void()> hook) {
    modalHooks().push_back({owner, std::move(hook)});
}

void RemoveModalHooks(const void* owner) {
    std::erase_if(modalHooks(), [owner](const ModalHook& h) { return h.owner == owner; });
}

void RunModalHooks() {
    // Copied: a hook may add or remove hooks.
    const std::vector<ModalHook> hooks = modalHooks();
    for (const ModalHook& h : hooks)
        Guarded(h.hook);
}

bool ReportShowing() {
    return reportsShowing > 0;
}

void OpenErrorReports() {
    std::lock_guard lock(reports().mutex);
    reports().closed = false;
}

void InstallErrorReport(std::function<void(const std::string&)> show) {
    OpenErrorReports();
    // Counted while shown, so the window can hold back what must not happen under an open box.
    auto counted = [show](const std::string& message) {
        ++reportsShowing;
        try {
            show(message);
        } catch (...) {
            --reportsShowing;
            throw;
        }
        --reportsShowing;
    };
    SetExceptionReport([show = counted](const std::string& message) {
        if (OnGuiThread()) {
            show(message);
            return;
        }
        ReportState& state = reports();
        auto finished = std::make_shared<bool>(false);
        std::uint64_t generation;
        {
            std::lock_guard lock(state.mutex);
            if (state.closed)
                return;
            generation = state.generation;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [show, message, finished, generation, detail = ReportDetail()] {
                ReportDetailScope scope(detail);
                ReportState& s = reports();
                bool stale;
                {
                    std::lock_guard lock(s.mutex);
                    stale = s.closed || s.generation != generation;
                }
                if (!stale)
                    Guarded([&] { show(message); });
                std::lock_guard lock(s.mutex);
                *finished = true;
                s.done.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(state.mutex);
        state.done.wait(lock, [&] { return *finished || state.closed; });
    });
}

void CloseErrorReports() {
    std::lock_guard lock(reports().mutex);
    reports().closed = true;
    ++reports().generation;
    reports().done.notify_all();
}

namespace {

// A signal only writes a byte here; the window's thread reads it and closes the windows.
int signalPipe[2] = {-1, -1};
constexpr int kClosingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnClosingSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
    errno = saved;
}

// A program ended by a signal (a logout, kill, Ctrl+C in its terminal) would skip what closing
// its window does: a held jog button's stop would never be sent and the mount would keep moving.
std::unique_ptr<QObject> CloseWindowsOnSignals() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        QApplication::closeAllWindows();
        QApplication::quit(); // also leaves an error box's loop, should one be open
    });
    struct sigaction action {};
    action.sa_handler = OnClosingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kClosingSignals)
        sigaction(signal, &action, nullptr);
    return notifier;
}

void StopClosingOnSignals() {
    for (int signal : kClosingSignals)
        std::signal(signal, SIG_DFL);
    for (int& fd : signalPipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

// Whether a TApplication is running; only then may the exit handler below touch the windows.
bool applicationAlive = false;

// When the display goes away (the X server ends with the session) Qt ends the program at once
// with exit(), past every window's close. What closing does (a held jog button's stop) is done
// here instead; it needs the line, not the display.
void CloseWindowsAtExit() {
    if (!applicationAlive)
        return;
    applicationAlive = false;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TForm*>(widget); form != nullptr && form->OnClose)
            Guarded(form->OnClose);
}

} // namespace

void PreferX11() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen == nullptr || *chosen == '\0')
        setenv("QT_QPA_PLATFORM", "xcb;wayland", 1);
}

namespace {

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

const char* ProgramName(int argc, char** argv) {
    const char* name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    const char* slash = std::strrchr(name, '/');
    name = slash != nullptr ? slash + 1 : name;
    return *name != '\0' ? name : program_invocation_short_name;
}

const char* programName = "";
QtMessageHandler qtHandler = nullptr;

// Qt's last word when no platform could be opened, which it follows with abort().
void SayNoDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg &&
        message.startsWith(QLatin1String("This application failed to start because no Qt "
                                         "platform plugin could be initialized"))) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "%s: no display: Qt could open no window system (DISPLAY=%s; Qt's "
                     "messages above say why)\n",
                     programName, display != nullptr ? display : "");
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (qtHandler != nullptr)
        qtHandler(type, context, message);
}

} // namespace

bool DisplayNamed(int argc, char** argv) {
    if (Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY"))
        return true;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        argument.remove_prefix(argument.starts_with("--") ? 2 : argument.starts_with('-') ? 1 : 0);
        if (argument == "platform" || argument == "display")
            return true;
    }
    return false;
}

TApplication::Prepared::Prepared(int argc, char** argv) {
    programName = ProgramName(argc, argv);
    if (!DisplayNamed(argc, argv)) {
        std::fprintf(stderr,
                     "%s: no display: start it from a desktop session (or set DISPLAY, e.g. "
                     "under xvfb-run)\n",
                     programName);
        std::exit(1);
    }
    PreferX11();
    std::signal(SIGPIPE, SIG_IGN);
    qtHandler = qInstallMessageHandler(SayNoDisplay);
}

TApplication::TApplication(int& argc, char** argv) : prepared_(argc, argv), app_(argc, argv) {
    qInstallMessageHandler(qtHandler); // the platform is open
    // With no argv[0] at all, the name the options found for the program (Options.h).
    QApplication::setApplicationName(argc > 0 && argv[0] != nullptr
                                         ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()
                                         : QString::fromLocal8Bit(program_invocation_short_name));
    UseClassicStyle();
    UseDesktopLanguage();
    InstallErrorReport();
    signalWatch_ = CloseWindowsOnSignals();
    applicationAlive = true;
}

void CloseWindowsEvenAtExit() {
    // Registered late on purpose: exit handlers run in reverse order, so this one runs before the
    // clean-up of everything the windows have set up until now (fonts, text layout).
    static bool registered = false;
    if (!registered)
        registered = std::atexit(CloseWindowsAtExit) == 0;
}

TApplication::~TApplication() {
    applicationAlive = false;
    signalWatch_.reset();
    StopClosingOnSignals();
    SetExceptionReport(nullptr);
}

namespace {

// The windows were designed for the classic desktop look: its bevels, its 13-pixel marks and
// its spacing make the designed sizes fit their captions.
class ClassicStyle : public QProxyStyle {
public:
    ClassicStyle() : QProxyStyle(QStringLiteral("Windows")) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_RadioButtonLabelSpacing || metric == PM_CheckBoxLabelSpacing)
            return 3;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

void UseClassicStyle() {
    QApplication::setStyle(new ClassicStyle);
}

int TApplication::Run() {
    return app_.exec();
}
