// Keeping the state: ":/NEW#", ":&UNEW#" and ":&XNEW#" write the state file, ":/RESET#"
// returns to standard without touching it, a restart loads what was kept.

#include "EngineRig.h"

#include "state_file.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace mountsim::test {
namespace {

namespace fs = std::filesystem;

// Checks which settings survive a restart, by sending commands to one rig, then building a second
// on the same store and asking it for the values. Some tests use a real file in a temporary
// directory, others a store in memory. The last two drive a Controller directly, to collect its
// warnings. This helper lists a directory's names in no particular order, which is enough for
// comparing a single entry.
std::vector<std::string> entriesOf(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(State, NewThenResetThenRestart) {
    TempDir dir;
    // Nothing here creates "sub", so the first save has to.
    StateFile file(dir.path() / "sub" / "state");
    {
        Rig rig(file);
        ASSERT_EQ(rig.send("#:/BR0064#"), "1");
        ASSERT_EQ(rig.send(":&Sg200*30#"), "1");
        ASSERT_EQ(rig.send("#:/SS2#"), "1");
        EXPECT_EQ(rig.send("#:/NEW#"), "1");

        // Changed after the save and never kept. The three values tell the sources apart: 0064 is
        // the saved one, 0010 the unsaved one, 0028 the standard one that the reset brings back.
        ASSERT_EQ(rig.send("#:/BR0010#"), "1");
        EXPECT_EQ(rig.send("#:/RESET#"), "1");
        EXPECT_EQ(rig.send("#:/BR#"), "0028#");
        EXPECT_EQ(rig.send("#:Gg#"), "135*00#");
    }
    // Written by replacing, with no temporary file left behind.
    EXPECT_EQ(entriesOf(dir.path() / "sub"), std::vector<std::string>{"state"});

    Rig restarted(file);
    EXPECT_EQ(restarted.send("#:/BR#"), "0064#");
    EXPECT_EQ(restarted.send("#:Gg#"), "200*30#");
    EXPECT_EQ(restarted.send("#:/SS#"), "2#");
}

TEST(State, EachPartIsKeptByItsOwnCommand) {
    MemoryStore store;
    {
        Rig rig(store);
        ASSERT_EQ(rig.send("#:&U05=05:00:00 +05:00:00 five#"), "1");
        ASSERT_EQ(rig.send("#:&XRA00250000#"), "1");
        ASSERT_EQ(rig.send("#:/KY1#"), "1");
        // Keeps the user objects alone: the /KY and &XRA settings made above are back at their
        // standard values after the restart.
        EXPECT_EQ(rig.send("#:&UNEW#"), "1");
    }
    Rig restarted(store);
    EXPECT_EQ(restarted.send("#:&LU05#"), "05:00:00 +05:00:00 five#");
    EXPECT_EQ(restarted.send("#:&XRA#"), "00195000#");
    EXPECT_EQ(restarted.send("#:/KY#"), "0#");
}

TEST(State, DateAndTimeAreNotKept) {
    MemoryStore store;
    {
        Rig rig(store);
        ASSERT_EQ(rig.send(":SC01/02/03#"), "1");
        ASSERT_EQ(rig.send(":SL04:05:06#"), "1");
        ASSERT_EQ(rig.send("#:/NEW#"), "1");
    }
    Rig restarted(store);
    EXPECT_EQ(restarted.send("#:GC#"), "03/20/24#");
    EXPECT_EQ(restarted.send("#:GL#"), "21:00:00#");
}

TEST(State, BadLinesAreIgnoredAndReported) {
    TempDir dir;
    {
        // The inner block closes the stream, so the whole text is on disk before the controller
        // loads it.
        std::ofstream out(dir.path() / "state", std::ios::binary);
        out << "# comment\n"
            << "garbage\n"
            << "ra-backlash=0100\n"
            << "longitude=999*99\n"
            << "user03=12:00:00 +10:00:00 kept\n"
            << "user40=12:00:00 +10:00:00\n"
            << "\xFF\xFE=\x01\n"
            << "latitude=-20*00"; // no final line end
    }
    StateFile file(dir.path() / "state");
    FakeClock clock(testStart());
    std::vector<std::string> warnings;
    // The callback holds a reference to warnings, so the vector is declared first and outlives the
    // controller.
    Controller controller(clock, file,
                          [&warnings](const std::string& text) { warnings.push_back(text); });

    EXPECT_EQ(controller.handle("/BR"), "0100#");
    EXPECT_EQ(controller.handle("Gg"), "135*00#");
    EXPECT_EQ(controller.handle("&LU03"), "12:00:00 +10:00:00 kept#");
    EXPECT_EQ(controller.handle("Gt"), "-20*00#");
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_NE(warnings[0].find("line 2"), std::string::npos) << warnings[0];
}

TEST(State, FailedSaveAnswersZeroAndSaysWhy) {
    // Only save is replaced, so loading works as in MemoryStore and the failure comes at "/NEW".
    // The exception must not leave handle: it becomes the answer "0" and one warning carrying its
    // text.
    struct FullDisk : MemoryStore {
        void save(const std::string&) override {
            throw std::runtime_error("no space left on device");
        }
    } store;
    FakeClock clock(testStart());
    std::vector<std::string> warnings;
    Controller controller(clock, store,
                          [&warnings](const std::string& text) { warnings.push_back(text); });

    EXPECT_EQ(controller.handle("/NEW"), "0");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no space left"), std::string::npos) << warnings[0];
}

} // namespace
} // namespace mountsim::test
