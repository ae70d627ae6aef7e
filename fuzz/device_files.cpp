// What the device checks read besides /proc: a uucp lock file and the group file. The input's
// zero bytes part its fields: the lock file's text, the group file's text, the group's number
// (the first byte of the third field) and the user's name (the fourth). A lock file names a
// process only by the number it holds, never one cut down to pid_t; a file of any bytes is read
// back whole (or up to its last line end within the limit), never more.
#include "FuzzTarget.h"
#include "platform/portnames/DeviceState.h"
#include "platform/portnames/MachineFiles.h"

#include <cctype>
#include <fstream>

namespace {

// The decimal number at the start of a lock file's text as written, without leading zeros; ""
// when there is none.
std::string DecimalWritten(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at < text.size() && text[at] == '-')
        return "";
    if (at < text.size() && text[at] == '+')
        ++at;
    while (at + 1 < text.size() && text[at] == '0' &&
           std::isdigit(static_cast<unsigned char>(text[at + 1])))
        ++at;
    std::string digits;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        digits += text[at++];
    return digits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> fields = fuzz::Fields(fuzz::Bytes(data, size));
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    const std::string lock = field(0);
    const pid_t pid = PidOfLockText(lock);
    const bool binary =
        lock.size() == 4 && lock.find_first_not_of(" 0123456789\n") != std::string::npos;
    fuzz::Check(pid >= 0, "a lock file names a process or none", lock);
    if (pid > 0 && !binary)
        fuzz::Check(std::to_string(pid) == DecimalWritten(lock),
                    "a lock file names the process whose number it holds", lock);

    const std::string gidField = field(2);
    const gid_t gid = gidField.empty() ? 20 : static_cast<unsigned char>(gidField[0]);
    GroupListsMember(field(1), gid, field(3).empty() ? "alice" : field(3));

    const std::string path = fuzz::TemporaryDirectory() + "/file";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(fuzz::Bytes(data, size));
    std::string text, why;
    const FileState state = ReadPortFile(path, text, why);
    const std::string_view bytes = fuzz::Bytes(data, size);
    if (size <= kPortFileLimit)
        fuzz::Check(state == FileState::Whole && text == bytes, "a small file is read whole",
                    bytes);
    else
        fuzz::Check(state == FileState::Cut && text.size() <= kPortFileLimit &&
                        bytes.substr(0, text.size()) == text &&
                        (text.empty() || text.back() == '\n'),
                    "a large file is read up to its last line end within the limit", text);
    return 0;
}
