// Start-up probe, built once per tool (PROBE_TOOL, with that tool's window) and once as an empty
// Qt window: startup_empty WIDTH HEIGHT [TEXT], TEXT giving it one label (the least window that
// shows text, and so loads the font configuration). Starts exactly like the tool's own main
// and, once the window has been painted for the first time, prints
// "shown <CLOCK_MONOTONIC ns> <VmRSS kB> <width> <height>" and ends.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#ifdef PROBE_TOOL
#include "Unit1.h"
#include "platform/ui/Application.h"
#endif

namespace {

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Right after this paint event, with every control painted.
            QTimer::singleShot(0, [this] { Report(); });
        }
        return false;
    }

private:
    void Report() {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        std::printf("shown %lld %ld %d %d\n",
                    static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec, ResidentKb(),
                    window_->width(), window_->height());
        std::fflush(stdout);
        std::_Exit(0);
    }
    QWidget* window_;
    bool seen_ = false;
};

} // namespace

int main(int argc, char** argv) {
#ifdef PROBE_TOOL
    TApplication application(argc, argv);
    TForm1 form;
    FirstPaint probe(&form);
    form.show();
    return application.Run();
#else
    QApplication application(argc, argv);
    QWidget form;
    form.setFixedSize(argc > 2 ? std::atoi(argv[1]) : 640, argc > 2 ? std::atoi(argv[2]) : 480);
    if (argc > 3)
        (new QLabel(QString::fromUtf8(argv[3]), &form))->move(16, 8);
    FirstPaint probe(&form);
    form.show();
    return QApplication::exec();
#endif
}
