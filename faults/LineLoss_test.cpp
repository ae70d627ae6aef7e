// The line going while the window is open, every way it goes: a pseudo-terminal hung up, a
// serial server closing or resetting the connection, one that vanishes without a word (a veth
// pair into a network namespace; needs root), each while the line idles and while commands keep
// going out. The window tells it in one box naming the line and the cause, soon (at once, or
// within the keep-alive's 8 s), and sends nothing more. Each case prints how long that took.
#include "platform/ui/Translation.h"
#include "testkit/WindowFault.h"

#include <QStringList>

#include <algorithm>

#include <iostream>

using namespace std::chrono_literals;

namespace {

enum class Loss { HangUp, ServerCloses, ServerResets, ServerVanishes };
enum class Traffic { Idle, Sending };

struct Case {
    Loss loss;
    Traffic traffic;
};

std::string Name(const Case& c) {
    const char* loss[] = {"HangUp", "ServerCloses", "ServerResets", "ServerVanishes"};
    return std::string(loss[static_cast<int>(c.loss)]) +
           (c.traffic == Traffic::Idle ? "Idle" : "Sending");
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << Name(c);
}

// How soon it must be told: at once, or within the keep-alive's time (2 s idle, 3 probes 2 s
// apart) or the user time-out on data not acknowledged (8 s), with a wide margin.
std::chrono::milliseconds Bound(Loss loss) {
    return loss == Loss::ServerVanishes ? 20s : 3s;
}

const char* Cause(Loss loss) {
    switch (loss) {
    case Loss::HangUp:
        return "the line hung up";
    case Loss::ServerCloses:
        return "the server closed the connection";
    case Loss::ServerResets:
        return "the server reset the connection";
    case Loss::ServerVanishes:
        return ""; // it stopped answering, or cannot be reached: whichever the network says
    }
    return "";
}

// The cause, beneath the line's name in the box's detail.
std::string SecondLine(const std::string& text) {
    const auto first = text.find('\n');
    if (first == std::string::npos)
        return "";
    return text.substr(first + 1, text.find('\n', first + 1) - first - 1);
}

struct LineLoss : WindowFault, ::testing::WithParamInterface<Case> {};

} // namespace

TEST_P(LineLoss, IsToldOnceSoonAndNothingMoreIsSent) {
    const Case c = GetParam();
    TcpFarEnd server;
    std::unique_ptr<FarNetwork> far;
    std::string device = line.Path();
    if (c.loss == Loss::ServerVanishes) {
        far = std::make_unique<FarNetwork>();
        if (!far->Ready())
            GTEST_SKIP() << "needs root and ip(8) with veth and network namespaces";
        setenv("COM1", far->Address().c_str(), 1);
        device = far->Address();
    } else if (c.loss != Loss::HangUp) {
        server.UseAs(1);
        device = server.Address();
    }
    onReport = [] { RunModalHooks(); };
    MakeWindow(AddTestJogPad);
    Start();
    if (far) {
        far->Accept();
    } else if (c.loss != Loss::HangUp) {
        server.Accept();
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return ThreadNamed("CommWatch"); }));

    // A jog button held: its move is out, and the mount would keep moving.
    QTest::mousePress(form->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    // The far end reads it: a server that closes with bytes unread resets instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Timer2->Enabled(); }));
    if (far)
        EXPECT_EQ(far->Receive(), "#:Mn#");
    else if (c.loss != Loss::HangUp)
        EXPECT_EQ(server.Receive(5, 5s), "#:Mn#");
    else
        EXPECT_EQ(Heard(5), "#:Mn#");
    const auto start = std::chrono::steady_clock::now();
    switch (c.loss) {
    case Loss::HangUp:
        line.HangUp();
        break;
    case Loss::ServerCloses:
        server.Close();
        break;
    case Loss::ServerResets:
        server.Reset();
        break;
    case Loss::ServerVanishes:
        far->Vanish();
        break;
    }
    CaughtStderr err;
    const auto told = [&] { return !reports.empty(); };
    while (!told() && std::chrono::steady_clock::now() - start < Bound(c.loss)) {
        if (c.traffic == Traffic::Sending) // as a panel button does; the timer writes it
            Guarded([this] { form->QueueCommand("#:GR#"); });
        [[maybe_unused]] const bool now = QTest::qWaitFor(told, 200);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << Name(c) << ": told after " << seconds
              << " s: " << (details.empty() ? "" : SecondLine(details[0])) << "\n";
    ASSERT_TRUE(told()) << "not told within " << Bound(c.loss).count() << " ms";

    // One box, naming the line and why, saying that nothing more is sent.
    QTest::qWait(300);
    ASSERT_EQ(reports, std::vector<std::string>{"入出力エラー ErrorCode = -5"});
    EXPECT_NE(details[0].find("COM1: " + device + "\n" + Cause(c.loss)), std::string::npos)
        << details[0];
    EXPECT_NE(details[0].find("nothing more is sent on this line"), std::string::npos);
    // On a Japanese desktop every line of it but the line's name reads in Japanese.
    ASSERT_TRUE(UseLanguage("ja"));
    const QStringList shown = UiDetailText(details[0]).split('\n');
    UseLanguage(QString());
    for (const QString& said : shown.mid(1))
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](QChar c) {
            return c.unicode() >= 0x3000;
        })) << said.toStdString();
    // The box ended the hold: the stop could not reach the mount and is named as not sent.
    EXPECT_NE(err.Text().find("not sent, the line is gone: #:Qn#"), std::string::npos)
        << err.Text();
    // What follows is named, not sent, and brings no second box.
    Guarded([this] { form->QueueCommand("#:Q#"); });
    Guarded([this] { form->QueueCommand("#:GR#"); });
    QTest::qWait(200);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_FALSE(form->Timer2->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Faults, LineLoss,
                         ::testing::Values(Case{Loss::HangUp, Traffic::Idle},
                                           Case{Loss::HangUp, Traffic::Sending},
                                           Case{Loss::ServerCloses, Traffic::Idle},
                                           Case{Loss::ServerCloses, Traffic::Sending},
                                           Case{Loss::ServerResets, Traffic::Idle},
                                           Case{Loss::ServerResets, Traffic::Sending},
                                           Case{Loss::ServerVanishes, Traffic::Idle},
                                           Case{Loss::ServerVanishes, Traffic::Sending}),
                         [](const auto& info) { return Name(info.param); });
