#include "WindowFault.h"

#include <QLibraryInfo>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

Resources ResourcesBesides(const PtyPair& line) {
    return {OpenDescriptorCount() - (line.Master() >= 0 ? 1 : 0), ThreadCount()};
}

void PrintTo(const Resources& r, std::ostream* os) {
    *os << r.descriptors << " descriptors, " << r.threads << " threads";
}

int WindowFault::ReportsStartingWith(const std::string& prefix) const {
    int n = 0;
    for (const std::string& r : reports)
        n += r.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

std::string WindowFault::Heard(std::size_t count, int limitMs) {
    std::string got;
    // Short of `count` when the time ran out: the caller compares what came.
    [[maybe_unused]] const bool all = QTest::qWaitFor(
        [&] {
            char buffer[256];
            const std::size_t want = std::min(count - got.size(), sizeof buffer);
            const ssize_t n = read(line.Master(), buffer, want); // the far end does not block
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
            return got.size() >= count;
        },
        limitMs);
    return got;
}

OwnWaylandDisplay::OwnWaylandDisplay() {
    const std::string plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() +
                               "/platforms/libqwayland-generic.so";
    if (access(kWeston, X_OK) != 0 || access(plugin.c_str(), R_OK) != 0) {
        why_ = "needs Weston and Qt's Wayland platform (packages weston, qt6-wayland)";
        return;
    }
    const std::string id = std::to_string(getpid());
    runtime_ = testing::TempDir() + "/wayland_" + id;
    mkdir(runtime_.c_str(), 0700);
    socket_ = "qira-test-" + id;
    server_ = std::make_unique<Program>(
        kWeston,
        std::vector<std::string>{"--backend=headless-backend.so", "--socket=" + socket_,
                                 "--idle-time=0", "--no-config",
                                 "--log=" + runtime_ + "/weston.log"},
        std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=", "DISPLAY="});
    const std::string path = runtime_ + "/" + socket_;
    if (!server_->Started() || !Eventually([&] { return access(path.c_str(), F_OK) == 0; }))
        why_ = "Weston's headless backend did not start";
}

OwnWaylandDisplay::~OwnWaylandDisplay() {
    Kill();
    server_.reset();
    if (!runtime_.empty()) {
        unlink((runtime_ + "/" + socket_).c_str());
        unlink((runtime_ + "/" + socket_ + ".lock").c_str());
        unlink((runtime_ + "/weston.log").c_str());
        rmdir(runtime_.c_str());
    }
}

std::vector<std::string> OwnWaylandDisplay::Variables() const {
    return {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=" + socket_, "QT_QPA_PLATFORM=wayland",
            "DISPLAY="};
}

void OwnWaylandDisplay::Kill() {
    if (server_)
        server_->Signal(SIGKILL);
}
