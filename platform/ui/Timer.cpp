#include "Timer.h"

#include "platform/core/Exception.h"

TTimer::TTimer(QObject* owner, const char* name, int interval) : QObject(owner) {
    setObjectName(QString::fromUtf8(name));
    // A coarse timer may fire up to 5% late; the tools' 50 ms gathers are meant as 50 ms.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer)
            Guarded(OnTimer);
    });
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled && !timer_.isActive())
        timer_.start();
    else if (!enabled)
        timer_.stop();
}
