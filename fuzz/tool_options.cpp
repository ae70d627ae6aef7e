// The tools' command line (TakeToolOptions). The input's zero bytes part its arguments, the first
// being the program's name; an empty input is a program started with no arguments at all (argc
// 0, argv holding only its null). Whatever is given, the parse stays within argv, leaves argv
// closed by a null, and keeps only what Qt takes, in order. A trace file it names is replaced by
// one in the target's own directory, so no input writes anywhere else.
#include "FuzzTarget.h"
#include "platform/core/LineTrace.h"
#include "platform/core/Options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    unsetenv("QIRA_TRACE");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string trace = fuzz::TemporaryDirectory() + "/trace";
    std::vector<std::string> arguments;
    if (size > 0)
        arguments = fuzz::Fields(fuzz::Bytes(data, size));
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i].starts_with("--trace=") && arguments[i].size() > 8)
            arguments[i] = "--trace=" + trace;
        else if (arguments[i] == "--trace" && i + 1 < arguments.size() && !arguments[i + 1].empty())
            arguments[i + 1] = trace;
    }
    // Exactly as many slots as a program gets: the arguments and the null after them.
    const std::size_t slots = arguments.size() + 1;
    const auto argv = std::make_unique<char*[]>(slots);
    for (std::size_t i = 0; i < arguments.size(); ++i)
        argv[i] = arguments[i].data();
    argv[arguments.size()] = nullptr;
    const std::vector<char*> given(argv.get(), argv.get() + slots);
    int argc = static_cast<int>(arguments.size());

    static std::FILE* nowhere = std::fopen("/dev/null", "w");
    const auto status = TakeToolOptions(argc, argv.get(), nowhere, nowhere);
    StopTrace();
    // A trace appends; millions of runs would fill the disk. No trace named, no file to empty.
    fuzz::Check(truncate(trace.c_str(), 0) == 0 || errno == ENOENT, "the trace can be emptied",
                fuzz::Bytes(data, size));
    if (status)
        return 0;
    fuzz::Check(argc >= 0 && static_cast<std::size_t>(argc) < slots, "argc stays within argv",
                fuzz::Bytes(data, size));
    fuzz::Check(argv[static_cast<std::size_t>(argc)] == nullptr, "argv stays closed by a null",
                fuzz::Bytes(data, size));
    // What is kept is what was given, in order, the program's name first.
    std::size_t from = 0;
    for (int i = 0; i < argc; ++i) {
        while (from < arguments.size() && given[from] != argv[static_cast<std::size_t>(i)])
            ++from;
        fuzz::Check(from < arguments.size(), "argv keeps only what was given, in order",
                    fuzz::Bytes(data, size));
        ++from;
    }
    return 0;
}
