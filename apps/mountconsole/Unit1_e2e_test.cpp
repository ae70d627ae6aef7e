// mountconsole against the simulated controller.
#include "apps/mountconsole/Unit1.h"
#include "testkit/ToolOnSim.h"

#include <gtest/gtest.h>

TEST(MountConsoleOnSim, QueriesSetsAndMotion) {
    ToolOnSim sim;
    TForm1 form;
    form.show();
    ASSERT_TRUE(sim.Start(form));

    EXPECT_TRUE(sim.Click(form, "Button9", R"(\d\d:\d\d:\d\d#)").endsWith('#')); // :GR#
    // The degree byte 0xDF shows as the half-width mark it is in the code page.
    const QString before = sim.Click(form, "Button10", R"([+-]\d\dﾟ\d\d:\d\d#)"); // :GD#
    EXPECT_EQ(before, "+00ﾟ00:00#");

    EXPECT_EQ(sim.Click(form, "Button27", "1"), "1"); // :/SB0#
    EXPECT_EQ(sim.Click(form, "Button29", R"(\d#)"), "0#");
    EXPECT_EQ(sim.Click(form, "Button28", "1"), "1"); // :/SB1#
    EXPECT_EQ(sim.Click(form, "Button29", R"(\d#)"), "1#");

    // North at the slew rate for a while, then stop: the declination moved, then stays.
    sim.Click(form, "Button6", ""); // :Mn#
    ToolOnSim::Wait(500);
    sim.Click(form, "Button13", ""); // :Qn#
    ToolOnSim::Wait(100);
    const QString moved = sim.Click(form, "Button10", R"([+-]\d\dﾟ\d\d:\d\d#)");
    EXPECT_NE(moved, before);
    ToolOnSim::Wait(300);
    EXPECT_EQ(sim.Click(form, "Button10", R"([+-]\d\dﾟ\d\d:\d\d#)"), moved);
    EXPECT_TRUE(sim.Reports().empty());
}
