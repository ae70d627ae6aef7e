#include "Timer.h"
#include "platform/core/Exception.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

TEST(Timer, ArmingAnArmedTimerDoesNotRestartIt) {
    QObject owner;
    TTimer timer(&owner, "Timer1", 500);
    QElapsedTimer clock;
    qint64 firedAt = -1;
    int fired = 0;
    timer.OnTimer = [&] {
        firedAt = clock.elapsed();
        ++fired;
        timer.SetEnabled(false);
    };
    clock.start();
    timer.SetEnabled(true);
    // Let part of the interval run out, then arm again: a restart would put all 500 ms back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return timer.RemainingTime() < 450; }, 5000));
    ASSERT_EQ(fired, 0);
    const int before = timer.RemainingTime();
    timer.SetEnabled(true);
    EXPECT_LE(timer.RemainingTime(), before);
    EXPECT_TRUE(timer.Enabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 5000));
    EXPECT_EQ(fired, 1);
    EXPECT_GE(firedAt, 500); // never early
    EXPECT_FALSE(timer.Enabled());
    timer.SetEnabled(false); // disarming a disarmed timer is harmless
}

TEST(Timer, ExceptionFromHandlerIsReportedNotThrown) {
    std::vector<std::string> reports;
    SetExceptionReport([&reports](const std::string& message) { reports.push_back(message); });
    QObject owner;
    TTimer timer(&owner, "Timer2", 1);
    int fired = 0;
    timer.OnTimer = [&] {
        ++fired;
        timer.SetEnabled(false);
        throw std::runtime_error("boom");
    };
    timer.SetEnabled(true);
    // Reaching here at all means nothing escaped into the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 5000));
    QTest::qWait(30); // and nothing fires again
    SetExceptionReport(nullptr);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(reports, std::vector<std::string>{"boom"});
}
