/*
 * Runs a headless Weston in a runtime directory of its own and takes both away again. The
 * constructor gives up at the first thing it lacks and leaves the reason in why_; an empty reason
 * means the socket was seen, and Variables() can go to a client.
 */
#include "Displays.h"

#include <QLibraryInfo>

#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

OwnWaylandDisplay::OwnWaylandDisplay() {
    const std::string plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() +
                               "/platforms/libqwayland-generic.so";
    if (access(kWeston, X_OK) != 0 || access(plugin.c_str(), R_OK) != 0) {
        why_ = "needs Weston and Qt's Wayland platform (packages weston, qt6-wayland)";
        return;
    }
    char runtime[] = "/tmp/qira-wayland-XXXXXX"; // made afresh, 0700, as a runtime directory is
    if (mkdtemp(runtime) == nullptr) {
        why_ = "no runtime directory for Weston";
        return;
    }
    // Set only once the directory exists, since the destructor takes an empty runtime_ to mean
    // there is nothing to remove.
    runtime_ = runtime;
    socket_ = "wayland-qira";
    server_ = std::make_unique<Program>(
        kWeston,
        std::vector<std::string>{"--backend=headless-backend.so", "--socket=" + socket_,
                                 "--idle-time=0", "--no-config",
                                 "--log=" + runtime_ + "/weston.log"},
        std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=", "DISPLAY="});
    const std::string path = runtime_ + "/" + socket_;
    // The socket appears some time after the process starts, so its path is polled.
    if (!server_->Started() || !Eventually([&] { return access(path.c_str(), F_OK) == 0; }))
        why_ = "Weston's headless backend did not start";
}

OwnWaylandDisplay::~OwnWaylandDisplay() {
    // Killed first, as Program's destructor would otherwise give the compositor ten seconds to end
    // by itself.
    Kill();
    server_.reset();
    if (runtime_.empty())
        return;
    // The compositor's socket, lock and log, and what its clients left.
    if (DIR* dir = opendir(runtime_.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                unlink((runtime_ + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(runtime_.c_str());
}

std::vector<std::string> OwnWaylandDisplay::Variables() const {
    return {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=" + socket_, "QT_QPA_PLATFORM=wayland",
            "DISPLAY="};
}

void OwnWaylandDisplay::Kill() {
    if (server_)
        server_->Signal(SIGKILL);
}
