// START on a line another program holds: one open error, nothing left behind, and another port
// then works.
#include "testkit/WindowFault.h"

using namespace std::chrono_literals;

namespace {

// The holder program, running until this object goes.
class Holder {
public:
    Holder(const char* how, const std::string& path) : program_(PORT_HOLDER_PATH, {how, path}) {}
    // Whether it said it holds the line, within a wide margin.
    bool Holds() { return program_.Started() && program_.ReadLine() == "held"; }

private:
    Program program_;
};

struct HeldPort : WindowFault, ::testing::WithParamInterface<const char*> {};

} // namespace

TEST_P(HeldPort, StartReportsOnceLeavesNothingAndAnotherPortWorks) {
    PtyPair other;
    other.UseAs(2);
    Holder holder(GetParam(), line.Path());
    ASSERT_TRUE(holder.Holds());
    MakeWindow();
    const Resources before = ResourcesBesides(line);

    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(reports, std::vector<std::string>{"オープンエラー ErrorCode = -1"});
    EXPECT_FALSE(form->Comm1.IsOpen());
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_FALSE(form->Panel1->isEnabled());
    EXPECT_TRUE(form->GroupBox2->isEnabled());
    EXPECT_EQ(ResourcesBesides(line), before);

    // Each press reports once more; still nothing left behind.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(ResourcesBesides(line), before);

    QTest::mouseClick(form->RadioButton4, Qt::LeftButton); // COM2
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    ASSERT_TRUE(form->Comm1.IsOpen());
    EXPECT_EQ(reports.size(), 2u);
    form->Edit1->setText("#:GR#");
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(other.Receive(5, 5s), "#:GR#");
    other.Send("01:02:03#");
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Edit2->text() == "01:02:03#"; }));
    EXPECT_EQ(reports.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Faults, HeldPort, ::testing::Values("tool", "flock"),
                         [](const auto& info) {
                             return std::string(info.param) == "tool" ? "ByAnotherTool"
                                                                      : "ByAFlock";
                         });
