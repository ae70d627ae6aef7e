// Keeping the state: ":/NEW#", ":&UNEW#" and ":&XNEW#" write the state file, ":/RESET#"
// returns to standard without touching it, a restart loads what was kept.

#include "EngineRig.h"

#include "state_file.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>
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

// The line can never have set a site name or a user object holding "#" (it ends the command), nor
// a site name holding ":" (it starts the next one). Taken from a state file, such a text would go
// back inside an answer, and a client that reads up to "#" would stay one answer behind: it is
// refused with a warning, and the standard value kept.
TEST(State, TextsTheLineCouldNotHaveSetAreRefusedAtLoad) {
    MemoryStore store;
    store.text = "site1-name=ab#cd\n"
                 "site2-name=ab:cd\n"
                 "site3-name=kept\n"
                 "user01=12:00:00 +10:00:00 a#b\n"
                 "user02=12:00:00 +10:00:00 a:b kept\n";
    FakeClock clock(testStart());
    std::vector<std::string> warnings;
    Controller controller(
        clock, store, [&warnings](const std::string& text) { warnings.push_back(text); },
        Dialect::Classic);
    EXPECT_EQ(warnings.size(), 3u);
    EXPECT_EQ(controller.handle("GM", Dialect::Classic), "Site 1#");
    EXPECT_EQ(controller.handle("GN", Dialect::Classic), "Site 2#");
    EXPECT_EQ(controller.handle("GO", Dialect::Classic), "kept#");
    EXPECT_EQ(controller.handle("&LU01"), "#");
    EXPECT_EQ(controller.handle("&LU02"), "12:00:00 +10:00:00 a:b kept#");
}

// Looked at before it is opened: a state file that is a link to a terminal never opens it (which
// would raise its DTR), and is refused as no regular file.
TEST(State, ALinkToATerminalIsRefusedWithoutOpeningIt) {
    TempDir dir;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    const auto link = dir.path() / "state";
    fs::create_symlink(terminal, link);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, terminal.c_str(), IN_OPEN), 0);

    StateFile file(link);
    try {
        file.load();
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("is not a regular file"), std::string::npos)
            << error.what();
    }
    alignas(inotify_event) char events[1024];
    EXPECT_LE(::read(watch, events, sizeof events), 0) << "the terminal was opened";
    ::close(watch);
    ::close(master);
}

// A save killed before its rename leaves its temporary file; the next start removes every such
// file, but one that a save running meanwhile holds, and nothing else.
TEST(State, TemporaryFilesOfInterruptedSavesAreRemoved) {
    TempDir dir;
    const auto path = dir.path() / "state";
    const std::vector<std::string> left = {"state.a1B2c3", "state.ZZZZZZ", "state.000000"};
    const std::vector<std::string> kept = {"state",         "state.held01", "state.a1B2c",
                                           "state.a1B2c34", "other.a1B2c3", "state.a-B2c3"};
    for (const auto& name : left) {
        std::ofstream(dir.path() / name) << "# mountsim saved state\nkey-mo";
    }
    for (const auto& name : kept) {
        std::ofstream(dir.path() / name) << "x";
    }
    const int held = ::open((dir.path() / "state.held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    StateFile file(path);
    EXPECT_EQ(file.removeLeftovers(), left.size());
    std::vector<std::string> names = entriesOf(dir.path());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    ::close(held);

    // A save meanwhile keeps its own temporary file until its rename.
    file.save("# mountsim saved state\n");
    EXPECT_EQ(file.load(), "# mountsim saved state\n");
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
