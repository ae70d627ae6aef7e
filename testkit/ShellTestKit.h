// Helpers for window tests of the tools: click where the design says a control is, and see
// what that queued.
#pragma once

#include "Application.h"
#include "Exception.h"
#include "PtyPair.h"
#include "ShellForm.h"

#include <QPoint>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Clicks the left mouse button at `windowPoint` (client coordinates of the window) on whatever
// control lies there, as the user would. Returns the text queued by it ("" when the click queued
// nothing). The command line and the send timer are reset first, so each click is seen alone.
QString ClickAndTakeQueued(TShellForm& form, QPoint windowPoint);

// Presses, or releases, the left mouse button at `windowPoint`.
void PressAt(TShellForm& form, QPoint windowPoint);
void ReleaseAt(TShellForm& form, QPoint windowPoint);

// The text queued since the last reset, or "" when nothing was queued; resets.
QString TakeQueued(TShellForm& form);

// Tabs from the command line through the window's focus chain (twice round), pressing Space on
// each control named in `names` when it has the focus. Returns what each of them queued.
std::map<QString, QString> TabAndPress(TShellForm& form, const std::set<QString>& names);

// The declination power-down buttons that two tools keep out of sight left of their panels.
// Before START: never seen, silent when pressed, never reached with Tab.
void ExpectHiddenPowerDownButtonsInert(TShellForm& form);
// After START: each is reached with Tab and sends its command from the keyboard.
void ExpectHiddenPowerDownButtonsSend(TShellForm& form);

// A tool's window, shown offscreen, with a pseudo-terminal as COM1 and error reports collected in
// `reports` instead of shown in boxes.
template <typename Form> struct ToolWindowTest : ::testing::Test {
    PtyPair line;
    std::vector<std::string> reports;
    std::unique_ptr<Form> form;

    void SetUp() override {
        line.UseAs(1);
        InstallErrorReport([this](const std::string& m) { reports.push_back(m); });
        form = std::make_unique<Form>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        form.reset();
        SetExceptionReport(nullptr); // the report above refers to this fixture
    }
    // Presses START with the mouse; the port must open without a report.
    void Start() {
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        ASSERT_TRUE(form->Comm1.IsOpen());
        ASSERT_TRUE(form->Panel1->isEnabled());
        ASSERT_TRUE(reports.empty()) << reports[0];
    }
    // Keyboard tests need the window to be the active one.
    void ActivateWindow() {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};
