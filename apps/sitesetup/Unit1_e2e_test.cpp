// sitesetup against the simulated controller.
#include "apps/sitesetup/Unit1.h"
#include "testkit/ToolOnSim.h"

#include <gtest/gtest.h>

// Changes the site's values through the edit boxes and set buttons, then asks the simulated
// controller for them again, so that each answer shows what was really stored.
TEST(SiteSetupOnSim, SetThenQuerySiteAndSiderealTime) {
    ToolOnSim sim;
    TForm1 form;
    form.show();
    ASSERT_TRUE(sim.Start(form));

    EXPECT_EQ(sim.Click(form, "Button28", R"(\d{3}\*\d\d#)"), "135*00#");
    form.Edit3->setText("139*45#");
    EXPECT_EQ(sim.Click(form, "Button27", "[01]"), "1"); // ":&Sg139*45#", no leading "#"
    EXPECT_EQ(sim.Click(form, "Button28", R"(\d{3}\*\d\d#)"), "139*45#");

    form.Edit4->setText("+91*00#");
    EXPECT_EQ(sim.Click(form, "Button31", "[01]"), "0"); // out of range
    // The refused +91*00 must leave the old latitude in force, so the query still answers +35*00
    // after the "0".
    EXPECT_EQ(sim.Click(form, "Button32", R"([+-]\d\d\*\d\d#)"), "+35*00#");

    form.Edit6->setText("12/24/26#");
    EXPECT_EQ(sim.Click(form, "Button6", "[01]"), "1");
    EXPECT_EQ(sim.Click(form, "Button5", R"(\d\d/\d\d/\d\d#)"), "12/24/26#");
    EXPECT_TRUE(sim.Click(form, "Button4", R"(\d\d:\d\d:\d\d#)").endsWith('#')); // :GS#
    EXPECT_TRUE(sim.Reports().empty());
}
