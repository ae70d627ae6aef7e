// The command line of mountsim.

#include "options.h"

#include <gtest/gtest.h>

#include <memory>

namespace mountsim {
namespace {

// Options take their value either as the next argument or after an equals sign, as --trace=- does.
// --noise-on may be repeated, and its entries add up in the order given.
TEST(Options, PtyWithEverything) {
    const Options options = parseOptions(
        {"--pty",      "--link", "/tmp/com1",   "--state", "/tmp/s",    "--trace=-",  "--delay",
         "20",         "--drop", "3",           "--split", "2:15",      "--noise-on", "#:GR#:16",
         "--noise-on", ":GD#:8", "--hangup-on", ":/NEW#",  "--dialect", "classic"});
    EXPECT_EQ(options.line, LineKind::Pty);
    EXPECT_EQ(options.linkPath, "/tmp/com1");
    EXPECT_EQ(options.statePath, "/tmp/s");
    EXPECT_EQ(options.tracePath, "-");
    EXPECT_EQ(options.faults.delay, std::chrono::milliseconds(20));
    EXPECT_EQ(options.faults.dropEvery, 3);
    // "2:15" splits at the colon into a size of 2 and a gap of 15 ms.
    EXPECT_EQ(options.faults.splitSize, 2u);
    EXPECT_EQ(options.faults.splitGap, std::chrono::milliseconds(15));
    // Must be an ASSERT: the lines below index the vector, and with fewer than two entries they
    // would read past its end.
    ASSERT_EQ(options.faults.noiseOn.size(), 2u);
    // The command is kept bare: "#:GR#:16" loses the leading "#:" and the closing "#", and the
    // number after the last colon becomes the byte count. The form without a leading "#", as in
    // ":GD#:8", gives the same result.
    EXPECT_EQ(options.faults.noiseOn[0].command, "GR");
    EXPECT_EQ(options.faults.noiseOn[0].bytes, 16u);
    EXPECT_EQ(options.faults.noiseOn[1].command, "GD");
    EXPECT_EQ(options.faults.hangupOn, std::vector<std::string>{"/NEW"});
    EXPECT_EQ(options.dialect, Dialect::Classic);
}

TEST(Options, TcpWithPortZero) {
    // Port 0 is a valid choice, by which the system picks a free port.
    const Options options = parseOptions({"--tcp", "0"});
    EXPECT_EQ(options.line, LineKind::Tcp);
    EXPECT_EQ(options.tcpPort, 0);
    // Unset differs from either dialect: without the option each connection settles its own from
    // what it sends.
    EXPECT_FALSE(options.dialect.has_value());
}

// Either answers alone: no line is needed, and nothing else is checked.
TEST(Options, HelpAndVersionNeedNoLine) {
    EXPECT_TRUE(parseOptions({"--help"}).help);
    EXPECT_TRUE(parseOptions({"--version"}).version);
    // Without --version this pair of lines is refused, as BadCommandLine checks.
    EXPECT_TRUE(parseOptions({"--pty", "--tcp", "1", "--version"}).version);
}

struct SiteCase {
    std::string text;
    int east; // arc-minutes
    int north;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SiteCase.
void PrintTo(const SiteCase& site, std::ostream* out) {
    *out << site.text;
}

class SiteOptionText : public testing::TestWithParam<SiteCase> {};

TEST_P(SiteOptionText, IsTheSiteInArcMinutes) {
    const Options options = parseOptions({"--pty", "--site", GetParam().text});
    // Stops the test here if no site was parsed, since dereferencing an empty optional is
    // undefined.
    ASSERT_TRUE(options.site.has_value());
    EXPECT_EQ(options.site->eastArcMinutes, GetParam().east);
    EXPECT_EQ(options.site->northArcMinutes, GetParam().north);
}

// The text is longitude, then latitude, in degrees. East is counted from 0 up to but not including
// 21600, so -74 becomes 21600 - 4440 = 17160. Values round to the nearest minute: 48.86 x 60 =
// 2931.6 gives 2932, and 359.999 x 60 = 21599.94 rounds to 21600, which wraps to 0.
INSTANTIATE_TEST_SUITE_P(Sites, SiteOptionText,
                         testing::Values(SiteCase{"2.35,48.86", 141, 2932},
                                         SiteCase{"-74,40.7", 360 * 60 - 74 * 60, 2442},
                                         SiteCase{"135,35", 135 * 60, 35 * 60},
                                         SiteCase{"359.999,-90", 0, -90 * 60},
                                         SiteCase{"-180,0", 180 * 60, 0}));

// Absence needs its own state, because 0 is a valid longitude and a valid latitude.
TEST(Options, NoSiteKeepsTheSavedOne) {
    EXPECT_FALSE(parseOptions({"--pty"}).site.has_value());
}

class BadCommandLine : public testing::TestWithParam<std::vector<std::string>> {};

// Another exception type fails the test as surely as none at all.
TEST_P(BadCommandLine, IsAUsageError) {
    EXPECT_THROW(parseOptions(GetParam()), UsageError);
}

// A caller may pass not even the program's name: no arguments then, and nothing read past argv.
TEST(Options, ArgumentsAfterTheProgramsNameEvenWithoutOne) {
    std::string name = "mountsim", pty = "--pty";
    // Laid out like a real argv, with a null after the last argument. The pointers lead into the
    // two strings above, which must outlive it.
    char* given[] = {name.data(), pty.data(), nullptr};
    EXPECT_EQ(argumentsOf(2, given), std::vector<std::string>{"--pty"});
    EXPECT_EQ(argumentsOf(1, given), std::vector<std::string>{});
    const auto none = std::make_unique<char*[]>(1); // argv[0] is the null that ends an empty argv
    EXPECT_EQ(argumentsOf(0, none.get()), std::vector<std::string>{});
    // No arguments means no line chosen, which is an error just like the empty list below.
    EXPECT_THROW(parseOptions(argumentsOf(0, none.get())), UsageError);
}

// From the --delay row on, each starts with a valid --pty, so only what follows can cause the
// refusal. 65536 is one above the highest port, "12ab" has trailing letters, and --link belongs to
// --pty alone. "#:#:5" and "#" hold no command once the framing is gone. "nan" needs care in a
// range check: comparing it with either bound is false, so a test for "too small or too large"
// would let it through.
INSTANTIATE_TEST_SUITE_P(Refused, BadCommandLine,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--pty", "--tcp", "1"},
                                         std::vector<std::string>{"--tcp", "65536"},
                                         std::vector<std::string>{"--tcp", "12ab"},
                                         std::vector<std::string>{"--tcp", "0", "--link", "/tmp/x"},
                                         std::vector<std::string>{"--pty", "--delay"},
                                         std::vector<std::string>{"--pty", "--drop", "0"},
                                         std::vector<std::string>{"--pty", "--split", "3"},
                                         std::vector<std::string>{"--pty", "--noise-on", ":GR#"},
                                         std::vector<std::string>{"--pty", "--noise-on", "#:#:5"},
                                         std::vector<std::string>{"--pty", "--hangup-on", "#"},
                                         std::vector<std::string>{"--pty", "--verbose"},
                                         std::vector<std::string>{"--pty", "--dialect", "lx"},
                                         std::vector<std::string>{"--pty", "--site"},
                                         std::vector<std::string>{"--pty", "--site", "2.35"},
                                         std::vector<std::string>{"--pty", "--site", "2.35,"},
                                         std::vector<std::string>{"--pty", "--site", ",48"},
                                         std::vector<std::string>{"--pty", "--site", "400,0"},
                                         std::vector<std::string>{"--pty", "--site", "0,91"},
                                         std::vector<std::string>{"--pty", "--site", "1,2,3"},
                                         std::vector<std::string>{"--pty", "--site", "2E,48N"},
                                         std::vector<std::string>{"--pty", "--site", "nan,1"}));

} // namespace
} // namespace mountsim
