// main() of the window tests: one QApplication on the offscreen platform for the whole run.
#include "platform/ui/Application.h"

#include <QApplication>

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("uitest"));
    UseClassicStyle();
    return RUN_ALL_TESTS();
}
