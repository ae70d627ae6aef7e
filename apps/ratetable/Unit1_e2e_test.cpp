// ratetable against the simulated controller.
#include "apps/ratetable/Unit1.h"
#include "testkit/ToolOnSim.h"

#include <gtest/gtest.h>

TEST(RateTableOnSim, TopSpeedEntryAndJogPad) {
    ToolOnSim sim;
    TForm1 form;
    form.show();
    ASSERT_TRUE(sim.Start(form));

    EXPECT_EQ(sim.Click(form, "Button60", R"(\d\d#)"), "40#"); // 赤経: the entry in force
    EXPECT_EQ(sim.Click(form, "Button11", "1"), "1");          // RA grid, number 5
    EXPECT_EQ(sim.Click(form, "Button60", R"(\d\d#)"), "05#");
    EXPECT_EQ(sim.Click(form, "Button110", "1"), "1"); // DEC grid, number 50
    EXPECT_EQ(sim.Click(form, "Button111", R"(\d\d#)"), "50#");

    // Hold "DU" past the send step: the mount moves north; the release stops it.
    const QString pattern = R"([+-]\d\dﾟ\d\d:\d\d#)";
    const QString before = sim.Send(form, "#:GD#", pattern);
    sim.Press(form, "BitBtn1");
    ToolOnSim::Wait(600);
    sim.Release(form, "BitBtn1");
    ToolOnSim::Wait(150);
    const QString moved = sim.Send(form, "#:GD#", pattern);
    EXPECT_NE(moved, before);
    ToolOnSim::Wait(300);
    EXPECT_EQ(sim.Send(form, "#:GD#", pattern), moved);
    EXPECT_TRUE(sim.Reports().empty());
}
