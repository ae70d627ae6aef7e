// gearplay against the simulated controller.
#include "apps/gearplay/Unit1.h"
#include "testkit/ToolOnSim.h"

#include <gtest/gtest.h>

// Runs the window against the simulator: one axis's amount is changed and both are queried, then a
// jog button is held and released, and differing position replies prove the motion.
TEST(GearPlayOnSim, SetThenQueryBacklashAndJog) {
    ToolOnSim sim;
    TForm1 form;
    form.show();
    ASSERT_TRUE(sim.Start(form));

    EXPECT_EQ(sim.Click(form, "Button5", R"([0-9A-F]{4}#)"), "0028#");
    // Moving the bar only picks the amount; the Button4 click sends it, 255 going out as 00FF.
    form.ScrollBar1->setValue(255);
    EXPECT_EQ(sim.Click(form, "Button4", "1"), "1"); // sends #:/BR00FF#
    EXPECT_EQ(sim.Click(form, "Button5", R"([0-9A-F]{4}#)"), "00FF#");
    EXPECT_EQ(sim.Click(form, "Button7", R"([0-9A-F]{4}#)"), "0028#"); // the other axis

    const QString pattern = R"(\d\d:\d\d:\d\d#)";
    const QString before = sim.Send(form, "#:GR#", pattern);
    sim.Press(form, "BitBtn3"); // RL: east
    ToolOnSim::Wait(600);
    sim.Release(form, "BitBtn3");
    ToolOnSim::Wait(150);
    EXPECT_NE(sim.Send(form, "#:GR#", pattern), before);
    EXPECT_EQ(sim.Send(form, "#:*Q#", "[01]#"), "0#"); // not moving any more
    EXPECT_TRUE(sim.Reports().empty());
}
