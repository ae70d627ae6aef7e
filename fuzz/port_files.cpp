// The ports files and the records as the tools read and write them, in a temporary root (the
// test hook of MachineFiles.h and the XDG directories point there). The input's zero bytes part
// its fields: the user's ports file, the system's ports file, the records, then the by-id name of
// each adapter plugged in (a link to a device file of its own). Whatever the files hold, a look
// writes the records at most once: the next look leaves them as they are. Forgetting COM1
// leaves no record for it (a line for it that names no adapter is none).
#include "FuzzTarget.h"
#include "platform/portnames/PortNumbers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string Root() {
    return fuzz::TemporaryDirectory() + "/root";
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QIRA_TEST_DEVICE_ROOT", Root().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Root() + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (Root() + "/state").c_str(), 1);
    for (const char* name : {"COM1", "COM2", "COM3", "COM4"})
        unsetenv(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> fields = fuzz::Fields(fuzz::Bytes(data, size));
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
    const PortFiles files = PortFilePaths();
    Write(files.user, field(0));
    Write(files.system, field(1));
    Write(files.records, field(2));
    fs::create_directories(ByIdDirectory());
    for (std::size_t i = 3; i < fields.size() && i < 11; ++i) {
        const std::string device = Root() + "/dev/ttyUSB" + std::to_string(i - 3);
        Write(device, "");
        if (fields[i].empty() || fields[i].size() > 200 || fields[i] == "." || fields[i] == ".." ||
            fields[i].find('/') != std::string::npos)
            continue; // no file can have that name
        fs::create_symlink(device, ByIdDirectory() + "/" + fields[i], ignored);
    }

    CurrentPortMap();
    const std::string recorded = Read(files.records);
    for (int number = 1; number <= 4; ++number)
        FindComPort(number);
    fuzz::Check(Read(files.records) == recorded, "a second look leaves the records as they are",
                recorded);
    std::string byId, why;
    if (ForgetAdapter(1, byId, why)) {
        const std::string left = Read(files.records);
        WithoutRecord(left, 1, byId);
        fuzz::Check(byId.empty(), "a forgotten number has no record", left);
    }
    return 0;
}
