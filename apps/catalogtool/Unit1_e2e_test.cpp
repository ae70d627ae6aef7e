// catalogtool against the simulated controller.
#include "apps/catalogtool/Unit1.h"
#include "testkit/ToolOnSim.h"

#include <gtest/gtest.h>

// Clicks the window's buttons while the simulated controller answers, so each step checks command
// and reply together. The steps share one controller and their order matters: U01 is registered
// before the query that reads it, and cleared before the query that must return a bare "#".
TEST(CatalogToolOnSim, CatalogueUserObjectsAndConstants) {
    ToolOnSim sim;
    TForm1 form;
    form.show();
    ASSERT_TRUE(sim.Start(form));

    EXPECT_TRUE(sim.Click(form, "Button28", R"(.* M1#)").endsWith(" M1#")); // "#:&LM01#"
    form.ScrollBar1->setValue(42);
    const QString orion = sim.Click(form, "Button28", R"(.* M42#)"); // the box now reads "42"
    EXPECT_TRUE(orion.startsWith("05:35:")) << orion.toStdString();

    EXPECT_EQ(sim.Click(form, "Button42", "1"), "1"); // register the initial data into U01
    EXPECT_EQ(sim.Click(form, "Button34", ".*#"), "12:30:40 +08:09:15 abc comment#");
    EXPECT_EQ(sim.Click(form, "Button40", "1"), "1"); // clear it
    EXPECT_EQ(sim.Click(form, "Button34", ".*#"), "#");

    form.Edit4->setText("00200000");
    EXPECT_EQ(sim.Click(form, "Button4", "1"), "1");
    // The reply is the value just set, closed by "#".
    EXPECT_EQ(sim.Click(form, "Button5", R"(\d{8}#)"), "00200000#");
    EXPECT_TRUE(sim.Reports().empty());
}
