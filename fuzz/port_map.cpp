// The port map from its texts alone (MapPorts). The input's zero bytes part its fields: the first
// byte of the first says how many built-in ports there are (its low two bits) and whether an
// adapter without a by-id name is present (bit 2); the rest of the first field are COMn=VALUE
// variables, one a line; then the user's ports file, the system's ports file, the records, and
// the by-id name of each adapter plugged in. What a map stands on must hold still: mapped again
// from the records it wrote, nothing changes; and every COM number stands for a path a port can
// be (PortPathProblem), or for nothing, with the reason.
#include "FuzzTarget.h"
#include "platform/portnames/PortMap.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> fields = fuzz::Fields(fuzz::Bytes(data, size));
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    PortInputs in;
    const std::string first = field(0);
    const unsigned flags = first.empty() ? 0 : static_cast<unsigned char>(first[0]);
    std::istringstream variables(first.empty() ? "" : first.substr(1));
    for (std::string line; std::getline(variables, line);) {
        const auto equals = line.find('=');
        const int number = equals == std::string::npos ? 0 : ComNumberOf(line.substr(0, equals));
        if (number != 0 && ComName(number) == line.substr(0, equals) && equals + 1 < line.size())
            in.environment[number] = line.substr(equals + 1);
    }
    in.userFile = field(1);
    in.userFileName = "user";
    in.systemFile = field(2);
    in.systemFileName = "system";
    in.records = field(3);
    in.recordsName = "records";
    in.byIdDirectory = "/dev/serial/by-id";
    for (unsigned n = 0; n < (flags & 3); ++n)
        in.builtIn.push_back("/dev/ttyS" + std::to_string(n));
    if ((flags & 4) != 0)
        in.unnamed.push_back("/dev/ttyACM9");
    for (std::size_t i = 4; i < fields.size() && i < 12; ++i)
        in.adapters.push_back({fields[i], "/dev/ttyUSB" + std::to_string(i - 4)});
    in.now = 1700000000;

    const PortMap map = MapPorts(in);
    for (const auto& [number, choice] : map.choices) {
        fuzz::Check(choice.path.empty() ? !choice.reason.empty()
                                        : PortPathProblem(choice.path).empty(),
                    "a COM number stands for a path a port can be, or says why not",
                    ComName(number) + "=" + choice.path);
    }
    PortInputs again = in;
    again.records = map.records;
    const PortMap next = MapPorts(again);
    fuzz::Check(!next.recordsChanged, "mapped again from the records it wrote, nothing changes",
                map.records);
    fuzz::Check(next.records == map.records, "the records hold still", map.records);
    for (const auto& [number, choice] : map.choices)
        fuzz::Check(next.Choice(number).path == choice.path, "every number keeps its port",
                    ComName(number) + "=" + choice.path);
    return 0;
}
