// A timer that fires OnTimer every Interval milliseconds while it is enabled. Enabling an enabled
// timer changes nothing: its running interval is not restarted. Disabling a disabled one likewise.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class TTimer : public QObject {
public:
    TTimer(QObject* owner, const char* name, int interval);

    bool Enabled() const { return timer_.isActive(); }
    void SetEnabled(bool enabled);
    int Interval() const { return timer_.interval(); }
    // A new interval; a running timer starts it afresh.
    void SetInterval(int interval) { timer_.setInterval(interval); }
    // Milliseconds until it fires next: 0 when due, -1 when disabled.
    int RemainingTime() const { return timer_.remainingTime(); }

    // Runs guarded: an exception is reported, never passed into the event loop.
    std::function<void()> OnTimer;

private:
    QTimer timer_;
};
