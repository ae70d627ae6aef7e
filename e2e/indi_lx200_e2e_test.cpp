// The simulated controller as the mount of a planetarium program: INDI's LX200 drivers (the
// Standard LX200 driver, indi_lx200generic, the Autostar, SkySensor2000PC and GPS ones; none
// of them searches the network for a mount) under indiserver talk to
// mountsim over a pseudo-terminal or over TCP, driven with indi_setprop, indi_getprop and
// indi_eval as a planetarium program would drive them. The simulator runs as a user would
// start it, with no dialect option. Waits are generous ("within N s") and end as soon as the
// awaited state shows.
//
// The site is the simulator's standard one (+35): declinations above +55 never set, so the
// targets below stand above the horizon whatever the clock says.

#include "IndiServer.h"
#include "sim/testkit/SimProcess.h"

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// 2025-01-02T03:04:05 UTC at offset -5, the time the tests set from the client, is this local
// date in the simulator's own form.
const std::string kDateSet = "01/01/25#";

std::string LastPart(const std::string& text) {
    return text.substr(text.size() > 6000 ? text.size() - 6000 : 0);
}

enum class LineKind { Pty, Tcp };

void PrintTo(LineKind line, std::ostream* out) {
    *out << (line == LineKind::Pty ? "pty" : "tcp");
}

class IndiOnSim : public testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << "-- simulator trace, last part:\n"
                      << LastPart(SimTrace()) << "-- indiserver log, last part:\n"
                      << LastPart(server_ ? server_->Log() : std::string()) << '\n';
        }
        server_.reset();
        sim_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Prop(const std::string& name) const { return device_ + "." + name; }

    // An indi_eval operand.
    std::string Operand(const std::string& name) const { return "\"" + Prop(name) + "\""; }

    std::string Near(const std::string& name, double value) const {
        return "abs(" + Operand(name) + "-(" + std::to_string(value) + "))<0.001";
    }

    // What the simulator traced so far.
    std::string SimTrace() const {
        std::ifstream trace(dir_ + "/trace", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(trace)),
                           std::istreambuf_iterator<char>());
    }

    // True once the simulator's trace holds `text`, false if it did not within `seconds`.
    bool TraceShows(const std::string& text, int seconds) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (SimTrace().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    // Starts the simulator on its line, with a trace for the checks and a failing test's report.
    void Start(LineKind line) {
        std::string pattern = (std::filesystem::temp_directory_path() / "indi-e2e-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        line_ = line;
        std::vector<std::string> args = {"--trace", dir_ + "/trace"};
        if (line_ == LineKind::Pty) {
            args.insert(args.begin(), {"--pty", "--link", dir_ + "/mount"});
        } else {
            args.insert(args.begin(), {"--tcp", "0"});
        }
        sim_ = std::make_unique<SimProcess>(MOUNTSIM_PATH, args);
        where_ = sim_->FirstLine();
        ASSERT_FALSE(where_.empty()) << "the simulator did not start";
    }

    // Sends commands to the simulator on a line of the test's own and gives the answers, each
    // read up to its last byte (`last`). Over the pseudo-terminal only before the driver
    // holds the line.
    std::string Ask(const std::string& command, char last) {
        const int fd = OpenLine();
        if (fd < 0)
            return "cannot open the simulator's line";
        std::string answer;
        if (write(fd, command.data(), command.size()) == static_cast<ssize_t>(command.size())) {
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (answer.empty() || answer.back() != last) {
                pollfd p{fd, POLLIN, 0};
                if (std::chrono::steady_clock::now() > until || poll(&p, 1, 100) < 0)
                    break;
                char buffer[256];
                const ssize_t count = (p.revents & POLLIN) ? read(fd, buffer, sizeof buffer) : 0;
                if (count > 0)
                    answer.append(buffer, static_cast<std::size_t>(count));
            }
        }
        close(fd);
        return answer;
    }

    // The client sets the site (33.5° S, 10.5° E) and the time (UTC offset -5); the tools' forms
    // on the test's own line read them back.
    void SetSiteAndTimeFromTheClient() {
        ASSERT_TRUE(Indi().Set(Prop("GEOGRAPHIC_COORD.LAT;LONG;ELEV=-33.5;10.5;0")));
        EXPECT_TRUE(Indi().WaitFor(Operand("GEOGRAPHIC_COORD._STATE") + "==1", 30));
        ASSERT_TRUE(Indi().Set(Prop("TIME_UTC.UTC;OFFSET=2025-01-02T03:04:05;-5")));
        EXPECT_TRUE(Indi().WaitFor(Operand("TIME_UTC._STATE") + "==1", 30));
        // The state may read Ok before the driver has sent it all (the date goes last, and a
        // loaded machine shows it): the simulator's own date says when it has.
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (Ask("#:GC#", '#') != kDateSet && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(100ms);
        EXPECT_EQ(Ask("#:Gt#", '#'), "-33*30#");
        EXPECT_EQ(Ask("#:Gg#", '#'), "010*30#");
        EXPECT_EQ(Ask("#:GG#", '#'), "-05.0#");
    }

    // Points the simulated mount at a position, with both axes' top speed at `speedEntry`
    // tenths of a degree per second, before the driver connects.
    void Prepare(const std::string& rightAscension, const std::string& declination,
                 int speedEntry) {
        const std::string entry = std::to_string(speedEntry);
        ASSERT_EQ(Ask("#:&HSR" + entry + "#", '1'), "1");
        ASSERT_EQ(Ask("#:&HSD" + entry + "#", '1'), "1");
        ASSERT_EQ(Ask(":Sr" + rightAscension + "#", '1'), "1");
        ASSERT_EQ(Ask(":Sd" + declination + "#", '1'), "1");
        ASSERT_EQ(Ask("#:CM#", '#'), "0#");
    }

    // Starts indiserver with an LX200 driver and connects it to the simulator.
    void Connect(const std::string& driver = "indi_lx200generic",
                 const std::string& device = "Standard LX200") {
        device_ = device;
        server_ = std::make_unique<IndiServer>(driver, dir_);
        const IndiServer& indi = *server_;
        // Only this line: no search through the machine's serial ports if it fails.
        ASSERT_TRUE(indi.Set(Prop("DEVICE_AUTO_SEARCH.INDI_ENABLED;INDI_DISABLED=Off;On")));
        if (line_ == LineKind::Pty) {
            ASSERT_TRUE(indi.Set(Prop("DEVICE_PORT.PORT=" + dir_ + "/mount")));
        } else {
            ASSERT_TRUE(indi.Set(Prop("CONNECTION_MODE.CONNECTION_SERIAL;CONNECTION_TCP=Off;On")));
            const std::string port = where_.substr(where_.rfind(':') + 1);
            ASSERT_TRUE(indi.Set(Prop("DEVICE_ADDRESS.ADDRESS;PORT=127.0.0.1;" + port)));
        }
        Reconnect();
    }

    void Reconnect() {
        ASSERT_TRUE(server_->Set(Prop("CONNECTION.CONNECT=On")));
        ASSERT_TRUE(server_->WaitFor(Operand("CONNECTION.CONNECT") + "==1", 60))
            << "the driver did not connect";
    }

    bool WaitForPosition(double rightAscension, double declination, int seconds) {
        return server_->WaitFor(Near("EQUATORIAL_EOD_COORD.RA", rightAscension) + " && " +
                                    Near("EQUATORIAL_EOD_COORD.DEC", declination),
                                seconds);
    }

    double Coordinate(const std::string& element) {
        return server_->Number(Prop("EQUATORIAL_EOD_COORD." + element));
    }

    const IndiServer& Indi() const { return *server_; }

private:
    int OpenLine() const {
        if (line_ == LineKind::Pty)
            return open(where_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(std::stoi(where_.substr(14))));
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    std::string dir_;
    std::string device_;
    LineKind line_ = LineKind::Pty;
    std::string where_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<IndiServer> server_;
};

class IndiOnEachLine : public IndiOnSim, public testing::WithParamInterface<LineKind> {};

TEST_P(IndiOnEachLine, ConnectsReadsTheMountSlewsAndSyncs) {
    Start(GetParam());
    Prepare("02:00:00", "+70*00:00", 10); // 1 degree per second
    Connect();
    EXPECT_TRUE(WaitForPosition(2.0, 70.0, 30)) << "the driver does not show the mount's position";

    if (GetParam() == LineKind::Pty) {
        // Never above the horizon at +35: refused, and the mount stays. (The driver reads only
        // the first byte of the refusal and flushes the line's input for the rest; over TCP
        // nothing flushes, and the rest would be taken for the answers that follow.)
        ASSERT_TRUE(Indi().Set(Prop("EQUATORIAL_EOD_COORD.RA;DEC=2;-80")));
        EXPECT_TRUE(Indi().WaitFor(Operand("EQUATORIAL_EOD_COORD._STATE") + "==3", 30))
            << "no alert for a target below the horizon";
        EXPECT_TRUE(WaitForPosition(2.0, 70.0, 30));
    }

    // A GOTO of 7.5 degrees in RA and 8 in Dec: the reported position runs there and stops.
    ASSERT_TRUE(Indi().Set(Prop("EQUATORIAL_EOD_COORD.RA;DEC=2.5;78")));
    bool sawItOnTheWay = false;
    bool arrived = false;
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (!arrived && std::chrono::steady_clock::now() < until) {
        const std::string state = Indi().Get(Prop("EQUATORIAL_EOD_COORD._STATE"));
        const double rightAscension = Coordinate("RA");
        const double declination = Coordinate("DEC");
        sawItOnTheWay |= state == "Busy" && declination > 70.2 && declination < 77.8;
        arrived = state == "Ok" && std::fabs(rightAscension - 2.5) < 0.001 &&
                  std::fabs(declination - 78.0) < 0.001;
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_TRUE(sawItOnTheWay) << "the position did not move over time";
    EXPECT_TRUE(arrived) << "the GOTO did not end Ok at the target";

    ASSERT_TRUE(Indi().Set(Prop("ON_COORD_SET.TRACK;SLEW;SYNC=Off;Off;On")));
    ASSERT_TRUE(Indi().Set(Prop("EQUATORIAL_EOD_COORD.RA;DEC=4;60.5")));
    EXPECT_TRUE(WaitForPosition(4.0, 60.5, 30)) << "the sync did not take";
    EXPECT_TRUE(Indi().WaitFor(Operand("EQUATORIAL_EOD_COORD._STATE") + "==1", 30));
}

INSTANTIATE_TEST_SUITE_P(Lines, IndiOnEachLine, testing::Values(LineKind::Pty, LineKind::Tcp));

TEST_F(IndiOnSim, AbortStopsAGoto) {
    Start(LineKind::Pty);
    Prepare("00:00:00", "+60*00:00", 10);
    Connect();
    ASSERT_TRUE(WaitForPosition(0.0, 60.0, 30));

    ASSERT_TRUE(Indi().Set(Prop("EQUATORIAL_EOD_COORD.RA;DEC=2;85"))); // 30 s of slewing
    ASSERT_TRUE(Indi().WaitFor(Operand("EQUATORIAL_EOD_COORD.DEC") + ">62", 60));
    ASSERT_TRUE(Indi().Set(Prop("TELESCOPE_ABORT_MOTION.ABORT=On")));
    EXPECT_TRUE(Indi().WaitFor(Operand("EQUATORIAL_EOD_COORD._STATE") + "!=2", 30));

    // The driver reads the position once a second: let it catch up, then it must stand.
    std::this_thread::sleep_for(2500ms);
    const double rightAscension = Coordinate("RA");
    const double declination = Coordinate("DEC");
    std::this_thread::sleep_for(3s);
    EXPECT_NEAR(Coordinate("RA"), rightAscension, 0.001);
    EXPECT_NEAR(Coordinate("DEC"), declination, 0.001);
    EXPECT_LT(declination, 84.0) << "the GOTO was not stopped";
}

TEST_F(IndiOnSim, MotionButtonsMoveAndStopTheMount) {
    Start(LineKind::Pty);
    Prepare("03:00:00", "+70*00:00", 10);
    Connect();
    ASSERT_TRUE(WaitForPosition(3.0, 70.0, 30));

    const struct {
        std::string button;
        std::string coordinate;
        double step; // how far the button must move it, signed
    } buttons[] = {
        {"TELESCOPE_MOTION_NS.MOTION_NORTH", "DEC", 0.5},
        {"TELESCOPE_MOTION_NS.MOTION_SOUTH", "DEC", -0.5},
        {"TELESCOPE_MOTION_WE.MOTION_WEST", "RA", -0.02}, // westward: smaller right ascension
        {"TELESCOPE_MOTION_WE.MOTION_EAST", "RA", 0.02},
    };
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.button);
        const double start = Coordinate(button.coordinate);
        const std::string coordinate = Operand("EQUATORIAL_EOD_COORD." + button.coordinate);
        const std::string moved = button.step > 0
                                      ? coordinate + ">" + std::to_string(start + button.step)
                                      : coordinate + "<" + std::to_string(start + button.step);
        ASSERT_TRUE(Indi().Set(Prop(button.button + "=On")));
        EXPECT_TRUE(Indi().WaitFor(moved, 30)) << "the mount did not move";
        ASSERT_TRUE(Indi().Set(Prop(button.button + "=Off")));

        // The driver reads the position once a second: let it catch up, then it must stand.
        std::this_thread::sleep_for(2s);
        const double stopped = Coordinate(button.coordinate);
        std::this_thread::sleep_for(2s);
        EXPECT_NEAR(Coordinate(button.coordinate), stopped, 0.001) << "the mount did not stop";
    }
}

// Site, date and time set from the planetarium side land in the simulator's settings (seen on
// a connection of the test's own, which gets the tools' forms) and read back after a
// reconnect.
TEST_F(IndiOnSim, SiteAndTimeSetFromTheClientReadBackAfterReconnect) {
    Start(LineKind::Tcp);
    Connect();
    ASSERT_NO_FATAL_FAILURE(SetSiteAndTimeFromTheClient());
    EXPECT_EQ(Ask("#:GC#", '#'), kDateSet);

    ASSERT_TRUE(Indi().Set(Prop("CONNECTION.DISCONNECT=On")));
    ASSERT_TRUE(Indi().WaitFor(Operand("CONNECTION.CONNECT") + "==0", 30));
    Reconnect();
    EXPECT_TRUE(Indi().WaitFor(
        Near("GEOGRAPHIC_COORD.LAT", -33.5) + " && " + Near("GEOGRAPHIC_COORD.LONG", 10.5), 30))
        << Indi().Get(Prop("GEOGRAPHIC_COORD.LAT")) << " "
        << Indi().Get(Prop("GEOGRAPHIC_COORD.LONG"));
    // The driver reads the time after the site, so it may come a moment later. The simulator's
    // clock ran on from the time set.
    std::string utc;
    double offset = 0;
    for (int i = 0; i < 60; ++i) {
        offset = Indi().Number(Prop("TIME_UTC.OFFSET"));
        utc = Indi().Get(Prop("TIME_UTC.UTC"));
        if (offset == -5.0 && utc.starts_with("2025-01-02T03:0"))
            break;
        std::this_thread::sleep_for(500ms);
    }
    EXPECT_EQ(offset, -5.0);
    EXPECT_TRUE(utc.starts_with("2025-01-02T03:0")) << utc;
}

// An Autostar-family driver asks for the firmware's date, time and name on connecting: all
// answered, nothing left to time out. Then site, time and a GOTO as with any LX200.
TEST_F(IndiOnSim, AutostarConnectsAtOnceSetsSiteAndTimeAndSlews) {
    Start(LineKind::Tcp);
    Prepare("02:00:00", "-70*00:00", 10); // circumpolar from the site set below
    const auto start = std::chrono::steady_clock::now();
    Connect("indi_lx200autostar", "LX200 Autostar");
    // Each unanswered query would cost the driver 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // The driver's last question on connecting; then nothing may have gone unanswered.
    for (const std::string query : {":GVD#", ":GVT#", ":GVF#", ":GVP#"}) {
        EXPECT_TRUE(TraceShows("] " + query, 30)) << query;
    }
    const std::string trace = SimTrace();
    EXPECT_EQ(trace.find("(unknown)"), std::string::npos) << "left unanswered";
    EXPECT_NE(trace.find("] dialect classic: the peer sent the alignment query"),
              std::string::npos);

    ASSERT_NO_FATAL_FAILURE(SetSiteAndTimeFromTheClient());

    ASSERT_TRUE(Indi().Set(Prop("EQUATORIAL_EOD_COORD.RA;DEC=2.5;-78")));
    EXPECT_TRUE(Indi().WaitFor(Near("EQUATORIAL_EOD_COORD.RA", 2.5) + " && " +
                                   Near("EQUATORIAL_EOD_COORD.DEC", -78) + " && " +
                                   Operand("EQUATORIAL_EOD_COORD._STATE") + "==1",
                               60))
        << "the GOTO did not end Ok at the target";
}

// SkySensor2000PC's driver sends the date with a blank (":SC 01/01/25#") and reads its answer
// only up to the first "#": over TCP, where nothing flushes what it leaves, a second part would
// keep it one answer behind for good. Its own check of that answer cannot pass whatever a mount
// sends, so its TIME shows failed; the GOTO after it must still land.
TEST_F(IndiOnSim, SkySensorStaysInStepAfterADateChangeAndSlews) {
    Start(LineKind::Tcp);
    Prepare("02:00:00", "+70*00:00", 10);
    Connect("indi_lx200ss2000pc", "SkySensor2000PC");
    ASSERT_TRUE(WaitForPosition(2.0, 70.0, 30));

    // The driver sends the date only when it differs from the mount's.
    ASSERT_TRUE(Indi().Set(Prop("TIME_UTC.UTC;OFFSET=2025-01-02T03:04:05;-5")));
    EXPECT_TRUE(TraceShows("] :SC 01/01/25#", 30));
    EXPECT_TRUE(TraceShows("] 1Updating        planetary data#", 30));
    EXPECT_EQ(Ask("#:GC#", '#'), kDateSet);

    ASSERT_TRUE(Indi().Set(Prop("EQUATORIAL_EOD_COORD.RA;DEC=2.5;78")));
    EXPECT_TRUE(Indi().WaitFor(Near("EQUATORIAL_EOD_COORD.RA", 2.5) + " && " +
                                   Near("EQUATORIAL_EOD_COORD.DEC", 78) + " && " +
                                   Operand("EQUATORIAL_EOD_COORD._STATE") + "==1",
                               60))
        << "the GOTO did not end Ok at the target";
}

// The GPS driver unparks with ":I#", the telescope's restart: parked the mount stands (":GT#"
// 00.0), unparked it tracks again.
TEST_F(IndiOnSim, GpsUnparkTracksAgain) {
    Start(LineKind::Tcp);
    Prepare("02:00:00", "+80*00:00", 50); // 5 degrees per second: parked within 40 s
    Connect("indi_lx200gps", "LX200 GPS");
    ASSERT_TRUE(WaitForPosition(2.0, 80.0, 30));

    ASSERT_TRUE(Indi().Set(Prop("TELESCOPE_PARK.PARK;UNPARK=On;Off")));
    ASSERT_TRUE(Indi().WaitFor(
        Operand("TELESCOPE_PARK.PARK") + "==1 && " + Operand("TELESCOPE_PARK._STATE") + "==1", 90))
        << "the park did not end";
    EXPECT_EQ(Ask("#:GT#", '#'), "00.0#");

    ASSERT_TRUE(Indi().Set(Prop("TELESCOPE_PARK.PARK;UNPARK=Off;On")));
    EXPECT_TRUE(Indi().WaitFor(Operand("TELESCOPE_PARK.UNPARK") + "==1", 30));
    EXPECT_TRUE(TraceShows("] :I#", 30));
    EXPECT_EQ(Ask("#:GT#", '#'), "60.1#") << "not tracking after the unpark";
    EXPECT_EQ(SimTrace().find("(unknown)"), std::string::npos) << "left unanswered";
}

// Guiding through the mount: the Standard LX200 driver sends pulse commands (":Mgn2000#"),
// each moving its axis at the guide rate (7.5" a second) for its time, then no further.
TEST_F(IndiOnSim, PulseGuidingMovesTheAxisForItsTime) {
    Start(LineKind::Pty);
    Prepare("03:00:00", "+70*00:00", 10);
    Connect();
    ASSERT_TRUE(WaitForPosition(3.0, 70.0, 30));
    // The driver shows the switch on but sends pulses only once it is set.
    ASSERT_TRUE(Indi().Set(Prop("Use Pulse Cmd.Off;On=On;Off")));
    ASSERT_TRUE(Indi().Set(Prop("Use Pulse Cmd.Off;On=Off;On")));

    const struct {
        std::string element;
        std::string command;
        double declination;
    } pulses[] = {{"TIMED_GUIDE_N", ":Mgn2000#", 70.0 + 15.04 / 3600},
                  {"TIMED_GUIDE_S", ":Mgs2000#", 70.0}};
    for (const auto& pulse : pulses) {
        SCOPED_TRACE(pulse.command);
        ASSERT_TRUE(Indi().Set(Prop("TELESCOPE_TIMED_GUIDE_NS." + pulse.element + "=2000")));
        EXPECT_TRUE(Indi().WaitFor(Near("EQUATORIAL_EOD_COORD.DEC", pulse.declination), 30));
        // The driver reads the position once a second: it must stand once the pulse is over.
        std::this_thread::sleep_for(3s);
        EXPECT_NEAR(Coordinate("DEC"), pulse.declination, 0.0005);
        EXPECT_NE(SimTrace().find(pulse.command), std::string::npos) << "no pulse command";
    }
}

} // namespace
