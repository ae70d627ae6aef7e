// The fixtures window tests stand on: a window offscreen with a pseudo-terminal as COM1 and error
// reports collected instead of shown in boxes; the shell alone in the test layout, its panel
// filled by the test; a tool's window. Waits run the event loop: QTest::qWaitFor, whose 5 s
// default is the patience of the whole kit.
#pragma once

#include "PtyPair.h"
#include "TestLayout.h"
#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "termlib/shell/ShellForm.h"

#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

template <typename Form> struct WindowTest : ::testing::Test {
    PtyPair line;
    std::vector<std::string> reports;
    std::vector<std::string> details; // each report's detail, as its box shows it beneath

    // Runs inside the captured report, as the real box's modal hooks would; empty by default.
    std::function<void()> onReport;
    std::unique_ptr<Form> form;

    void SetUp() override {
        line.UseAs(1);
        InstallErrorReport([this](const std::string& message) {
            if (onReport)
                onReport();
            reports.push_back(message);
            details.push_back(ReportDetail());
        });
    }
    void TearDown() override {
        form.reset();
        SetExceptionReport(nullptr); // the report above refers to this fixture
    }
    // Shows the window and waits until it is on the (offscreen) screen.
    void Show(std::unique_ptr<Form> made) {
        form = std::move(made);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Presses START with the mouse; the port must open.
    void Start() {
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        ASSERT_TRUE(form->Comm1.IsOpen()) << (reports.empty() ? "" : reports.back());
    }
    // Keyboard tests need the window to be the active one.
    void ActivateWindow() {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};

// The shell alone, placed as kTestLayout; each test fills the panel with what it tests.
struct ShellWindowTest : WindowTest<TShellForm> {
    // Makes the window, lets `fill` put controls in its panel and shows it.
    void MakeWindow(const std::function<void(TShellForm&)>& fill = nullptr) {
        auto made = std::make_unique<TShellForm>(kTestLayout);
        if (fill)
            fill(*made);
        Show(std::move(made));
    }
};

// A tool's window, made and shown before each test.
template <typename Form> struct ToolWindowTest : WindowTest<Form> {
    void SetUp() override {
        WindowTest<Form>::SetUp();
        this->Show(std::make_unique<Form>());
    }
    // Presses START; the panel must come alive without a report.
    void Start() {
        WindowTest<Form>::Start();
        ASSERT_TRUE(this->form->Panel1->isEnabled());
        ASSERT_TRUE(this->reports.empty()) << this->reports[0];
    }
};
