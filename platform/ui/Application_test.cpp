#include "Application.h"
#include "platform/core/Exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(ErrorBox, TextGetsAFullStopAfterCharactersThatSortAfterIt) {
    struct Case {
        std::string message;
        QString shown;
    } cases[] = {
        {"オープンエラー ErrorCode = -1", "オープンエラー ErrorCode = -1."},
        {"通信が開始されていない。", "通信が開始されていない。."},
        {"入出力エラー ErrorCode = 0", "入出力エラー ErrorCode = 0."},
        {"", ""},
        {"done.", "done."},
        {"stop!", "stop!"}, // '!' sorts before '.'
        {"a-", "a-"},       // so does '-'
        {"a/", "a/."},      // '/' sorts after
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(ErrorBox, IsAnErrorWithOneOkButtonAndTheProgramAsCaption) {
    auto box = MakeErrorBox("通信が開始されていない。");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->windowTitle(), QApplication::applicationName());
    EXPECT_EQ(box->text(), QString("通信が開始されていない。."));
}

TEST(ErrorReport, FromAnotherThreadIsShownOnTheWindowThreadAndWaitedFor) {
    std::atomic<bool> showing{false};
    bool shownOnGui = false;
    QString shown;
    InstallErrorReport([&](const std::string& message) {
        showing = true;
        shownOnGui = QThread::currentThread() == qApp->thread();
        shown = QString::fromStdString(message);
        QTest::qWait(100); // the box is open for a while
        showing = false;
    });
    std::atomic<bool> returned{false};
    bool returnedWhileShowing = false;
    std::thread watcher([&] {
        HandleException(std::runtime_error("入出力エラー ErrorCode = 8"));
        returnedWhileShowing = showing;
        returned = true;
    });
    for (int i = 0; i < 300 && !returned; ++i)
        QTest::qWait(10);
    watcher.join();
    EXPECT_TRUE(shownOnGui);
    EXPECT_EQ(shown, QString("入出力エラー ErrorCode = 8"));
    EXPECT_FALSE(returnedWhileShowing);
    SetExceptionReport(nullptr);
}

TEST(ErrorReport, ClosingReleasesAWaitingThreadAndDropsItsReport) {
    int shownCount = 0;
    InstallErrorReport([&](const std::string&) { ++shownCount; });
    std::thread watcher([] { HandleException(std::string("late")); });
    QThread::msleep(50); // the window's thread is busy: the report waits
    CloseErrorReports(); // the window closes
    watcher.join();      // released without the report being shown
    QTest::qWait(20);    // the queued report runs now, and is dropped
    EXPECT_EQ(shownCount, 0);
    SetExceptionReport(nullptr);
}

// X11 first, so the windows keep their places and the close step runs when the display goes; a
// platform the user chose stays.
TEST(Platform, X11FirstUnlessTheUserChose) {
    struct Case {
        const char* set; // nullptr: not set
        const char* chosen;
    };
    const Case cases[] = {{nullptr, "xcb;wayland"},
                          {"", "xcb;wayland"},
                          {"offscreen", "offscreen"},
                          {"wayland", "wayland"}};
    const std::string saved = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    for (const Case& c : cases) {
        if (c.set == nullptr)
            unsetenv("QT_QPA_PLATFORM");
        else
            setenv("QT_QPA_PLATFORM", c.set, 1);
        PreferX11();
        EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), c.chosen) << (c.set ? c.set : "(unset)");
    }
    setenv("QT_QPA_PLATFORM", saved.c_str(), 1);
}
