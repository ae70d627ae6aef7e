#include "PortTips.h"

#include "platform/portnames/DeviceState.h"
#include "platform/portnames/PortNumbers.h"
#include "platform/ui/Translation.h"

#include <QEvent>
#include <QHelpEvent>
#include <QStringList>
#include <QToolTip>
#include <QWidget>

namespace {

class PortTip : public QObject {
public:
    // The choice is the filter's parent, so Qt deletes both together.
    PortTip(QWidget* choice, int number) : QObject(choice), number_(number) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), PortTipText(number_), static_cast<QWidget*>(watched));
        // True stops the event here, before the widget's own tool-tip handling.
        return true;
    }

private:
    int number_;
};

} // namespace

void AddPortTip(QWidget* choice, int number) {
    choice->installEventFilter(new PortTip(choice, number));
}

namespace {

// A tip stays a tip: each line at most this many characters, the middle of a longer one given up.
constexpr std::size_t kTipLineLimit = 80;

// In the windows' language: the reasons are written in English.
QString TipLine(const std::string& text) {
    return UiPortText(Printable(text, kTipLineLimit));
}

} // namespace

QString PortTipText(int number) {
    const PortChoice choice = FindComPort(number);
    // Without a path there is no device to check, so the reason is the whole tip.
    if (choice.path.empty())
        return TipLine("no device: " + choice.reason);
    const DeviceStatus status = CheckDevice(choice.path);
    // Each line is shortened separately, before the newlines are added.
    QStringList lines{TipLine(status.device)};
    if (!choice.byId.empty())
        lines << TipLine("by-id: " + choice.byId);
    if (const std::string why = StatusText(status); !why.empty())
        lines << TipLine(why);
    return lines.join(QLatin1Char('\n'));
}
