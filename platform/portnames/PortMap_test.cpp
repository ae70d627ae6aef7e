// The COM numbering rules, one row per case: what is given, and what each COM number opens.
#include "PortMap.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

const std::string kById = "/dev/serial/by-id";
const std::string kFtdi = "usb-FTDI_FT232R_USB_UART_A1-if00-port0";
const std::string kAcm = "usb-Arduino_Uno_7563-if00";
// Built from the names above, which must stay defined before them: objects in one file are
// initialised in the order they are written.
const PortAdapter kFtdiOn0{kFtdi, "/dev/ttyUSB0"};
const PortAdapter kAcmOn0{kAcm, "/dev/ttyACM0"};

// The short file names set here are the prefixes the expected warnings start with. `now` stays 0,
// so new records carry no time and old times are never refreshed; `unnamed` stays empty unless a
// test fills it.
PortInputs Given(std::map<int, std::string> environment, std::string userFile,
                 std::string systemFile, std::string records, std::vector<std::string> builtIn,
                 std::vector<PortAdapter> adapters) {
    PortInputs in;
    in.environment = std::move(environment);
    in.userFile = std::move(userFile);
    in.userFileName = "user";
    in.systemFile = std::move(systemFile);
    in.systemFileName = "system";
    in.records = std::move(records);
    in.recordsName = "records";
    in.byIdDirectory = kById;
    in.builtIn = std::move(builtIn);
    in.adapters = std::move(adapters);
    return in;
}

// COM1 to COM4 as one text: the path or "none", then what it comes from.
std::string Shown(const PortMap& map) {
    // Indexed by the value of PortSource, so the order here must follow the enum's.
    static const char* source[] = {"none", "env", "user", "system", "built-in", "adapter"};
    std::string text;
    for (int n = 1; n <= 4; ++n) {
        // Choice answers for a number without an entry too. That shows as "none (none)", while a
        // variable that cannot be used shows as "none (env)".
        const PortChoice c = map.Choice(n);
        text += ComName(n) + "=" + (c.path.empty() ? "none" : c.path) + " (" +
                source[static_cast<int>(c.source)] + ")\n";
    }
    return text;
}

// The members after `expected` have defaults, so a row names only what it needs. An empty
// `records` says that the mapping must leave the records unchanged, so a row cannot expect them to
// change to nothing.
struct Row {
    const char* name;
    PortInputs in;
    std::string expected;                // Shown()
    std::vector<std::string> warnings{}; // in order
    std::string records{};               // records afterwards, when they change
    std::vector<std::string> notes{};
};

// Converts in local time, as the note's date is, so the expected text holds in any time zone: 100
// seconds after the epoch is still 1969-12-31 west of Greenwich.
std::string LocalDay(std::time_t seconds) {
    std::tm local{};
    char text[16];
    localtime_r(&seconds, &local);
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace

// Each row runs one mapping from scratch and checks its choices, warnings, notes and records
// together, so a rule that disturbs another shows up in the same row.
TEST(PortMap, ResolvesByTheRulesInOrder) {
    const std::string ftdi = kById + "/" + kFtdi;
    const std::string acm = kById + "/" + kAcm;
    // Some string literals are split after "\xBF" or "\x01" because a hex escape takes in every
    // hex digit that follows, and the next letters, "C" and "b", are hex digits. In the row where
    // a ports-file line took COM1, the adapter ends on COM4 because COM1 and COM2 are held by
    // lines and COM3 by the absent adapter's record. In the last row eight lines are bad: five are
    // warned about and three are counted. The row with seven warnings shows that the limit is per
    // file, as only five of them are the user file's.
    const Row rows[] = {
        {"each source in its place: variable, user file, system file, automatic",
         Given({{1, "tcp:mount.local:4001"}}, "COM1=/dev/ttyS7\nCOM2=/dev/ttyUSB5\n",
               "COM1=/dev/x\nCOM2=/dev/y\nCOM3=/dev/ttyS3\n", "", {"/dev/ttyS0"}, {}),
         "COM1=tcp:mount.local:4001 (env)\nCOM2=/dev/ttyUSB5 (user)\n"
         "COM3=/dev/ttyS3 (system)\nCOM4=none (none)\n"},
        {"nothing at all", Given({}, "", "", "", {}, {}),
         "COM1=none (none)\nCOM2=none (none)\nCOM3=none (none)\nCOM4=none (none)\n"},
        {"one adapter and nothing else is COM1, and is recorded",
         Given({}, "", "", "", {}, {kFtdiOn0}),
         "COM1=" + ftdi + " (adapter)\nCOM2=none (none)\nCOM3=none (none)\nCOM4=none (none)\n",
         {},
         "COM1=" + kFtdi + "\n"},
        {"built-in ports with a UART come first, in order; the adapter takes the next number",
         Given({}, "", "", "", {"/dev/ttyS0", "/dev/ttyS2"}, {kFtdiOn0}),
         "COM1=/dev/ttyS0 (built-in)\nCOM2=/dev/ttyS2 (built-in)\nCOM3=" + ftdi +
             " (adapter)\nCOM4=none (none)\n",
         {},
         "COM3=" + kFtdi + "\n"},
        {"an unplugged adapter keeps its number; a new one takes the next free",
         Given({}, "", "", "COM1=" + kFtdi + "\n", {}, {kAcmOn0}),
         "COM1=" + ftdi + " (adapter)\nCOM2=" + acm +
             " (adapter)\nCOM3=none (none)\n"
             "COM4=none (none)\n",
         {},
         "COM1=" + kFtdi + "\nCOM2=" + kAcm + "\n"},
        {"a recorded adapter that comes back has its number again, records unchanged",
         Given({}, "", "", "COM2=" + kFtdi + "\n", {}, {kFtdiOn0}),
         "COM1=none (none)\nCOM2=" + ftdi + " (adapter)\nCOM3=none (none)\nCOM4=none (none)\n"},
        {"a number a ports file holds is not given away; an adapter pinned by path gets none",
         Given({}, "COM1=/dev/ttyACM0\n", "", "", {}, {kFtdiOn0, kAcmOn0}),
         "COM1=/dev/ttyACM0 (user)\nCOM2=" + ftdi +
             " (adapter)\nCOM3=none (none)\n"
             "COM4=none (none)\n",
         {},
         "COM2=" + kFtdi + "\n"},
        {"bad lines are skipped with a warning, good ones around them count",
         Given({},
               "# my ports\n\n  COM2 = /dev/ttyUSB1  \nCOM2=/dev/ttyUSB9\nttyUSB0\n"
               "COM0=/dev/a\nCOM3=ttyUSB3\nLPT1=/dev/lp0\ncom4=/dev/ttyUSB4\n",
               "COMX=/dev/b\n", "COM1=sub/dir\n", {}, {}),
         "COM1=none (none)\nCOM2=/dev/ttyUSB1 (user)\nCOM3=none (none)\n"
         "COM4=/dev/ttyUSB4 (user)\n",
         {"user:4: skipped: COM2 is already given on line 3", "user:5: skipped: expected COMn=PATH",
          "user:6: skipped: expected COMn=PATH",
          "user:7: skipped: the path must be absolute or tcp:HOST:PORT",
          "user:8: skipped: expected COMn=PATH", "system:1: skipped: expected COMn=PATH",
          "records:1: skipped: expected a by-id name"}},
        {"an adapter whose number a built-in port took moves to the lowest free number",
         Given({}, "", "", "COM1=" + kFtdi + "\n", {"/dev/ttyS0"}, {kFtdiOn0}),
         "COM1=/dev/ttyS0 (built-in)\nCOM2=" + ftdi +
             " (adapter)\nCOM3=none (none)\nCOM4=none (none)\n",
         {},
         "COM2=" + kFtdi + "\n",
         {kFtdi + " moved from COM1 to COM2: COM1 is /dev/ttyS0 now"}},
        {"so does one whose number a ports-file line took; an absent one keeps its record",
         Given({}, "COM1=/dev/ttyS4\n", "COM2=/dev/ttyS5\n",
               "COM1=" + kFtdi + "\nCOM3=" + kAcm + "\n", {}, {kFtdiOn0}),
         "COM1=/dev/ttyS4 (user)\nCOM2=/dev/ttyS5 (system)\nCOM3=" + acm +
             " (adapter)\nCOM4=" + ftdi + " (adapter)\n",
         {},
         "COM3=" + kAcm + "\nCOM4=" + kFtdi + "\n",
         {kFtdi + " moved from COM1 to COM4: COM1 is /dev/ttyS4 now"}},
        {"an adapter recorded beyond COM4 comes within reach when a number is free",
         Given({}, "", "", "COM5=" + kFtdi + "\nCOM1=x\n", {}, {kFtdiOn0}),
         "COM1=" + kById + "/x (adapter)\nCOM2=" + ftdi +
             " (adapter)\nCOM3=none (none)\nCOM4=none (none)\n",
         {},
         "COM1=x\nCOM2=" + kFtdi + "\n",
         {kFtdi + " moved from COM5 to COM2: COM5 is beyond what the tools offer"}},
        {"with COM1 to COM4 held by absent adapters, a newcomer takes the one absent longest",
         Given({}, "", "", "COM1=a 300\nCOM2=b 100\nCOM3=c 200\nCOM4=d 400\n", {}, {kFtdiOn0}),
         "COM1=" + kById + "/a (adapter)\nCOM2=" + ftdi + " (adapter)\nCOM3=" + kById +
             "/c (adapter)\nCOM4=" + kById + "/d (adapter)\n",
         {},
         "COM1=a 300\nCOM2=" + kFtdi + "\nCOM3=c 200\nCOM4=d 400\n",
         {"COM2: " + kFtdi + " takes the number of b, unplugged longest (last seen " +
          LocalDay(100) + ")"}},
        {"a byte-order mark is no line of its own; lines for COM5 and up are warned about",
         Given({},
               "\xEF\xBB\xBF"
               "COM2=/dev/ttyUSB1\nCOM7=/dev/ttyUSB7\n",
               "", "", {}, {}),
         "COM1=none (none)\nCOM2=/dev/ttyUSB1 (user)\nCOM3=none (none)\nCOM4=none (none)\n",
         {"user:2: COM7: the tools offer COM1 to COM4"}},
        {"paths that cannot work are skipped",
         Given({},
               "COM1=tcp:host\nCOM1=tcp::4001\nCOM1=tcp:h:99999\nCOM1=/dev/a\x01"
               "b\nCOM1=/" +
                   std::string(5000, 'x') + "\nCOM1=tcp:[::1]:4001\n",
               "", "", {}, {}),
         "COM1=tcp:[::1]:4001 (user)\nCOM2=none (none)\nCOM3=none (none)\nCOM4=none (none)\n",
         {"user:1: skipped: expected tcp:HOST:PORT", "user:2: skipped: expected tcp:HOST:PORT",
          "user:3: skipped: the TCP port must be a number from 1 to 65535",
          "user:4: skipped: the path holds a control character",
          "user:5: skipped: the path is longer than 4095 bytes"}},
        {"a variable that cannot be a port stands for nothing, whatever the files say",
         Given({{1, "tcp:h:69615"}, {2, "ttyUSB0"}}, "COM1=/dev/ttyS1\nCOM2=/dev/ttyS2\n", "", "",
               {}, {}),
         "COM1=none (env)\nCOM2=none (env)\nCOM3=none (none)\nCOM4=none (none)\n"},
        {"at most five warnings a file, then one that counts the rest",
         Given({}, "a\nb\nc\nd\ne\nf\ng\nCOM1=/dev/ttyS1\nh\n", "", "", {}, {}),
         "COM1=/dev/ttyS1 (user)\nCOM2=none (none)\nCOM3=none (none)\nCOM4=none (none)\n",
         {"user:1: skipped: expected COMn=PATH", "user:2: skipped: expected COMn=PATH",
          "user:3: skipped: expected COMn=PATH", "user:4: skipped: expected COMn=PATH",
          "user:5: skipped: expected COMn=PATH", "user: and 3 more lines skipped"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PortMap map = MapPorts(row.in);
        EXPECT_EQ(Shown(map), row.expected);
        // Compared whole and in order, so a row that lists no warnings also checks that there are
        // none. The same holds for the notes.
        EXPECT_EQ(map.warnings, row.warnings);
        EXPECT_EQ(map.notes, row.notes);
        // A row that gives records expects a change, and one that gives none expects no change.
        // Their text is compared only in the first case.
        EXPECT_EQ(map.recordsChanged, !row.records.empty());
        if (!row.records.empty()) {
            EXPECT_EQ(map.records, row.records);
        }
    }
}

// Numbers must follow the order of first sight, not of names. The Arduino's name sorts before the
// FTDI's, so given both at once without records it would get COM1. The order that starts with the
// FTDI shows that a record outweighs this.
TEST(PortMap, TwoAdaptersNumberedInTheOrderTheyAreFirstSeen) {
    const std::string ftdi = kById + "/" + kFtdi;
    const std::string acm = kById + "/" + kAcm;
    struct Order {
        std::vector<PortAdapter> first, second;
        std::string com1, com2;
    };
    for (const Order& order :
         {Order{{kFtdiOn0}, {kAcmOn0}, ftdi, acm}, Order{{kAcmOn0}, {kFtdiOn0}, acm, ftdi}}) {
        SCOPED_TRACE(order.com1);
        // First one adapter alone, then the other alone (the first unplugged), then both.
        PortMap map = MapPorts(Given({}, "", "", "", {}, order.first));
        // The records of one mapping are the input of the next, as they would be between two runs.
        // The first adapter is absent here, but its record still holds COM1, so the second gets
        // COM2.
        map = MapPorts(Given({}, "", "", map.records, {}, order.second));
        std::vector<PortAdapter> both = order.first;
        both.push_back(order.second.front());
        map = MapPorts(Given({}, "", "", map.records, {}, both));
        // Both adapters are recorded by now and `now` is 0, so there is no new number and no time
        // to write.
        EXPECT_FALSE(map.recordsChanged);
        EXPECT_EQ(map.Choice(1).path, order.com1);
        EXPECT_EQ(map.Choice(2).path, order.com2);
        EXPECT_TRUE(map.unnumbered.empty());
    }
}

// The built-in port takes COM1, so the recorded adapter moves to COM2 and is reached. Only the
// device without a by-id name is left over.
TEST(PortMap, AdaptersNoNumberReachesAreListed) {
    PortInputs in = Given({}, "", "", "COM1=" + kFtdi + "\n", {"/dev/ttyS0"}, {kFtdiOn0});
    in.unnamed = {"/dev/ttyACM3"};
    const PortMap map = MapPorts(in);
    EXPECT_EQ(map.unnumbered, std::vector<std::string>{"/dev/ttyACM3"});
    // COM1 is the built-in port now, so the old record for that number must not lend it an
    // adapter's name.
    EXPECT_EQ(map.Choice(1).byId, "");
    in.userFile = "COM2=/dev/ttyUSB0\n"; // pinned by its device: reached, with its by-id name
    EXPECT_EQ(MapPorts(in).unnumbered, std::vector<std::string>{"/dev/ttyACM3"});
    EXPECT_EQ(MapPorts(in).Choice(2).byId, kFtdi);
}

// A record line ends a by-id name at a blank and at a line end: an adapter whose name holds one
// gets no number (it would change number, and the records be written, at every look), and is
// listed among those no number reaches; the others are numbered as usual.
TEST(PortMap, AnAdapterWhoseNameARecordCannotHoldGetsNoNumber) {
    // The length is given for the name with a NUL in it because a plain literal would end there
    // and leave "a", which a record can hold. Written out as it is, the second name would add a
    // line "COM1=b" to the records.
    for (const std::string& name :
         std::vector<std::string>{"a b", "a\nCOM1=b", "a\tb", std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        // The odd names begin with "a" and sort before the FTDI's, so they are the ones that would
        // get COM1 if they were numbered. The FTDI on COM1 therefore shows that they took nothing.
        const std::vector<PortAdapter> adapters = {{name, "/dev/ttyUSB1"}, kFtdiOn0};
        PortMap map = MapPorts(Given({}, "", "", "", {}, adapters));
        EXPECT_EQ(map.records, "COM1=" + kFtdi + "\n");
        // The link is listed with the name exactly as it is, neither escaped nor cut.
        EXPECT_EQ(map.unnumbered, std::vector<std::string>{kById + "/" + name});
        // The second mapping starts from the first one's records. If the odd name were treated as
        // a newcomer each time, the records would count as changed here again.
        map = MapPorts(Given({}, "", "", map.records, {}, adapters));
        EXPECT_FALSE(map.recordsChanged);
        EXPECT_EQ(Shown(map),
                  "COM1=" + kById + "/" + kFtdi +
                      " (adapter)\nCOM2=none (none)\nCOM3=none (none)\nCOM4=none (none)\n");
    }
}

TEST(PortMap, AVariableThatCannotBeAPortSaysWhy) {
    const PortMap map = MapPorts(Given({{1, "tcp:127.0.0.1:69615"}}, "", "", "", {}, {}));
    EXPECT_EQ(map.Choice(1).reason, "the variable COM1=tcp:127.0.0.1:69615 cannot be used: the "
                                    "TCP port must be a number from 1 to 65535");
}

// A text for a message keeps within its limit in bytes whatever its bytes are, and cuts UTF-8
// only between characters.
TEST(PortMap, PrintableKeepsWithinItsLimit) {
    // Hides the Row of the numbering table inside this test.
    struct Row {
        std::string text;
        std::size_t limit;
        std::string shown;
    };
    const std::string e = "\xC3\xA9"; // é
    // Limits count bytes, and "…" takes three of them. With a limit of 8, five are left and each
    // side keeps two: "ab…kl" is 7 bytes. With 200 each side keeps 98, and the escaped "a\x01"
    // uses 5 of the first 98, which leaves 93 letters. With 11 each side keeps four, which fills
    // the limit exactly. An "é" is two bytes, so at a limit of 8 one fits whole on each side.
    const Row rows[] = {
        {"short", 8, "short"},
        {"abcdefghijkl", 8, "ab…kl"},
        {std::string(1, '\0') + std::string(12, '\x80'), 8, "\\x…"},
        {e + e + e + e + e + e, 8, e + "…" + e},
        {"a\x01" + std::string(300, 'b'), 200,
         "a\\x01" + std::string(93, 'b') + "…" + std::string(98, 'b')},
        {std::string(20, '\xBF'), 11, std::string(4, '\xBF') + "…" + std::string(4, '\xBF')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        EXPECT_EQ(Printable(row.text, row.limit), row.shown);
    }
}
