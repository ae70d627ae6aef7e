#include "PortTips.h"

#include "platform/serial/PortDevices.h"

#include <QEvent>
#include <QHelpEvent>
#include <QStringList>
#include <QToolTip>
#include <QWidget>

namespace {

class PortTip : public QObject {
public:
    PortTip(QWidget* choice, int number) : QObject(choice), number_(number) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), PortTipText(number_), static_cast<QWidget*>(watched));
        return true;
    }

private:
    int number_;
};

} // namespace

void AddPortTip(QWidget* choice, int number) {
    choice->installEventFilter(new PortTip(choice, number));
}

QString PortTipText(int number) {
    const PortChoice choice = FindComPort(number);
    if (choice.path.empty())
        return QString::fromStdString("no device: " + choice.reason);
    const DeviceStatus status = CheckDevice(choice.path);
    QStringList lines{QString::fromStdString(status.device)};
    if (!choice.byId.empty())
        lines << QString::fromStdString("by-id: " + choice.byId);
    if (const std::string why = StatusText(status); !why.empty())
        lines << QString::fromStdString(why);
    return lines.join(QLatin1Char('\n'));
}
