#include "Application.h"

#include "Exception.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QProxyStyle>
#include <QThread>

#include <condition_variable>
#include <mutex>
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

std::vector<std::function<void()>>& modalHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

bool OnGuiThread() {
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

QString ErrorBoxText(const std::string& message) {
    QString text = QString::fromStdString(message);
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
    return box;
}

void ShowErrorBox(const std::string& message) {
    RunModalHooks();
    MakeErrorBox(message)->exec();
}

void AddModalHook(std::function<void()> hook) {
    modalHooks().push_back(std::move(hook));
}

void RunModalHooks() {
    for (const auto& hook : modalHooks())
        Guarded(hook);
}

void OpenErrorReports() {
    std::lock_guard lock(reports().mutex);
    reports().closed = false;
}

void InstallErrorReport(std::function<void(const std::string&)> show) {
    OpenErrorReports();
    SetExceptionReport([show](const std::string& message) {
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
            [show, message, finished, generation] {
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

TApplication::TApplication(int& argc, char** argv) : app_(argc, argv) {
    QApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
    UseClassicStyle();
    InstallErrorReport();
}

TApplication::~TApplication() {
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
