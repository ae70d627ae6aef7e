// mountsim: a simulated telescope-mount controller at the far end of a pseudo-terminal or a
// TCP connection, for using and testing the tools without a mount.

#include "controller.h"
#include "device_link.h"
#include "line_server.h"
#include "options.h"
#include "pty_line.h"
#include "real_clock.h"
#include "reply_plan.h"
#include "signal_pipe.h"
#include "state_file.h"
#include "tcp_listener.h"
#include "trace.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <random>

namespace mountsim {

namespace {

// The first line on standard output tells the starter where the line is.
void announce(const std::string& where) {
    std::printf("%s\n", where.c_str());
    // Standard output is fully buffered on a pipe, so without the flush the starter could wait for
    // this line indefinitely.
    std::fflush(stdout);
}

// The trace may be standard output: it begins after the announcement.
int runPty(const Options& options, LineServer& server, Trace& trace, const std::string& site) {
    PtyLine line;
    std::optional<DeviceLink> link;
    if (!options.linkPath.empty()) {
        link.emplace(options.linkPath, line.slavePath());
    }
    announce(line.slavePath());
    trace.event("line " + line.slavePath());
    trace.note(site);
    if (server.servePty(line.masterFd()) == LineServer::End::HangUp) {
        line.hangUp();
    }
    return 0;
}

int runTcp(const Options& options, LineServer& server, Trace& trace, const std::string& site) {
    TcpListener listener(options.tcpPort);
    announce("tcp:127.0.0.1:" + std::to_string(listener.port()));
    trace.note(site);
    server.serveTcp(listener);
    return 0;
}

int run(const Options& options) {
    SignalPipe signals;
    Trace trace(options.tracePath);
    RealClock clock;
    StateFile stateFile(options.statePath.empty() ? defaultStatePath()
                                                  : std::filesystem::path(options.statePath));
    // Said on standard error only: the first line on standard output is the line's.
    if (const std::size_t removed = stateFile.removeLeftovers(); removed > 0) {
        std::cerr << "mountsim: removed " << removed
                  << " temporary files that interrupted saves left beside "
                  << stateFile.path().string() << '\n';
    }
    Controller controller(clock, stateFile, [&trace](const std::string& message) {
        std::cerr << "mountsim: " << message << '\n';
        trace.event(message);
    });
    if (options.site) {
        controller.useSite(options.site->eastArcMinutes, options.site->northArcMinutes);
    }
    // GOTOs below the horizon are refused: a client that never sets the site must know which
    // one the mount assumes.
    const std::string site = "site " + controller.describeSite();
    std::cerr << "mountsim: " << site
              << (options.site ? "\n" : " (--site LONGITUDE,LATITUDE sets another)\n");
    ReplyPlan plan(options.faults, std::random_device{}());
    LineServer server(controller, plan, trace, signals, options.dialect);
    if (options.line == LineKind::Pty) {
        return runPty(options, server, trace, site);
    }
    return runTcp(options, server, trace, site);
}

} // namespace

} // namespace mountsim

int main(int argc, char** argv) {
    using namespace mountsim;
    Options options;
    try {
        options = parseOptions(argumentsOf(argc, argv));
    } catch (const UsageError& error) {
        std::cerr << "mountsim: " << error.what() << "\nTry 'mountsim --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    if (options.version) {
        std::cout << "mountsim (qira-tools) " << MOUNTSIM_VERSION << '\n';
        return 0;
    }
    try {
        return run(options);
    } catch (const std::exception& error) {
        std::cerr << "mountsim: " << error.what() << '\n';
        return 1;
    }
}
