// START on a line another program holds: one open error, nothing left behind, and another port
// then works.
#include "WindowKit.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The holder program, running until this object goes.
class Holder {
public:
    Holder(const char* how, const std::string& path) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const char* argv[] = {PORT_HOLDER_PATH, how, path.c_str(), nullptr};
        if (posix_spawn(&pid_, PORT_HOLDER_PATH, &actions, nullptr, const_cast<char**>(argv),
                        environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~Holder() {
        close(stdin_);
        close(stdout_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    // Whether it said it holds the line, within a wide margin.
    bool Holds() const {
        pollfd p{stdout_, POLLIN, 0};
        char text[8] = {};
        return pid_ > 0 && poll(&p, 1, 10000) == 1 && read(stdout_, text, 5) == 5 &&
               std::string(text) == "held\n";
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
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
    EXPECT_TRUE(WaitFor([&] { return form->Edit2->text() == "01:02:03#"; }));
    EXPECT_EQ(reports.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Faults, HeldPort, ::testing::Values("tool", "flock"),
                         [](const auto& info) {
                             return std::string(info.param) == "tool" ? "ByAnotherTool"
                                                                      : "ByAFlock";
                         });
