// The simulator's command line: the input's zero bytes part its arguments, the first being the
// program's name; an empty input is a program started with no arguments at all (argc 0). Every
// command line is taken or refused with a UsageError, and what is taken stays within its
// bounds.
#include "FuzzTarget.h"
#include "options.h"

#include <memory>

using namespace mountsim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> fields;
    if (size > 0)
        fields = fuzz::Fields(fuzz::Bytes(data, size));
    std::vector<char*> argv;
    for (std::string& field : fields)
        argv.push_back(field.data());
    argv.push_back(nullptr); // with argc 0, the only slot there is
    try {
        const Options options =
            parseOptions(argumentsOf(static_cast<int>(fields.size()), argv.data()));
        // --help and --version end the program before any line is chosen.
        if (!options.help && !options.version) {
            fuzz::Check(options.tcpPort >= 0 && options.tcpPort <= 65535,
                        "a TCP port within 0 to 65535", fuzz::Bytes(data, size));
            fuzz::Check(options.line == LineKind::Tcp || options.tcpPort == 0,
                        "a port only with --tcp", fuzz::Bytes(data, size));
            fuzz::Check(options.faults.splitSize <= 4096 && options.faults.dropEvery >= 0,
                        "faults within their bounds", fuzz::Bytes(data, size));
        }
    } catch (const UsageError&) {
    }
    return 0;
}
