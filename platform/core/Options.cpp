#include "Options.h"

#include "LineTrace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Qt's documented options, with one dash; Qt takes them with two as well.
const char* const kQtWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "title",         "icon",    "name",
};
// Written "-name=value" only.
const char* const kQtWithEquals[] = {"style", "stylesheet", "qmljsdebugger", "dialogs",
                                     "fontengine"};
// Compared with the whole name, so "-sync=1" is not one of these and is refused.
const char* const kQtAlone[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

bool OneOf(const std::string& name, const auto& names) {
    for (const char* known : names)
        if (name == known)
            return true;
    return false;
}

void Usage(std::FILE* to, const char* program) {
    std::fprintf(to,
                 "usage: %s [--trace FILE] [Qt options]\n"
                 "\n"
                 "Opens the tool's window; choose the port (COM1 to COM4, see comports(1)) and\n"
                 "press START.\n"
                 "\n"
                 "  --trace FILE   append every command and answer to FILE (- for standard\n"
                 "                 error); QIRA_TRACE=FILE does the same\n"
                 "  -h, --help     show this text\n"
                 "  --version      show the version\n"
                 "\n"
                 "Qt's options such as -platform NAME, -display HOST:N, -geometry WxH+X+Y and\n"
                 "-style NAME are passed on.\n",
                 program);
}

// The trace the option asked for, else the one QIRA_TRACE names. A sink it cannot write to is a
// warning; the tool runs on.
void StartAskedTrace(std::optional<std::string> trace) {
    if (!trace) {
        const char* variable = std::getenv("QIRA_TRACE");
        if (variable != nullptr && *variable != '\0')
            trace = variable;
    }
    if (trace)
        StartTrace(*trace);
}

// The program's file name, for a caller that passed not even argv[0].
std::string ProgramFileName() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string file(path, n > 0 ? static_cast<std::size_t>(n) : 0);
    return file.substr(file.find_last_of('/') + 1);
}

} // namespace

void NameTheProgram() {
    static std::string name = ProgramFileName();
    if (*program_invocation_short_name == '\0')
        program_invocation_short_name = name.data();
}

std::optional<int> TakeToolOptions(int& argc, char** argv, std::FILE* out, std::FILE* err) {
    if (argc < 1 || argv[0] == nullptr) {
        // No arguments, not even the program's name (an execve with an empty argv): the messages
        // and the trace still name the program, and argv is left as it came, since it has no
        // slot to write to.
        NameTheProgram();
        argc = 0;
        StartAskedTrace(std::nullopt);
        return std::nullopt;
    }
    const std::string name0 = argv[0];
    // The name after the last "/", or the whole name where there is none.
    const std::string base = name0.substr(name0.find_last_of('/') + 1);
    const char* program = base.empty() ? program_invocation_short_name : base.c_str();
    auto refuse = [&](const std::string& why) {
        std::fprintf(err, "%s: %s\n%s: try '%s --help'\n", program, why.c_str(), program, program);
        return std::optional<int>(2);
    };
    std::optional<std::string> trace;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            Usage(out, program);
            return 0;
        }
        if (argument == "--version") {
            std::fprintf(out, "%s (qira-tools) %s\n", program, QIRA_VERSION);
            return 0;
        }
        if (argument == "--trace" || argument.rfind("--trace=", 0) == 0) {
            if (trace)
                return refuse("--trace given twice");
            if (argument == "--trace" && i + 1 < argc)
                trace = argv[++i];
            else if (argument != "--trace")
                trace = argument.substr(8);
            if (!trace || trace->empty())
                return refuse("--trace needs a file name (- for standard error)");
            continue;
        }
        // Qt's own, with one dash or two.
        std::string name = argument.rfind("--", 0) == 0  ? argument.substr(2)
                           : argument.rfind("-", 0) == 0 ? argument.substr(1)
                                                         : std::string();
        const auto equals = name.find('=');
        if (equals != std::string::npos && OneOf(name.substr(0, equals), kQtWithEquals)) {
            argv[kept++] = argv[i];
            continue;
        }
        if (OneOf(name, kQtAlone)) {
            argv[kept++] = argv[i];
            continue;
        }
        if (OneOf(name, kQtWithValue)) {
            if (i + 1 >= argc)
                return refuse(argument + " needs a value");
            argv[kept++] = argv[i];
            argv[kept++] = argv[++i];
            continue;
        }
        return refuse((name.empty() ? "unexpected argument: " : "unknown option: ") + argument);
    }
    argc = kept;
    argv[argc] = nullptr;
    StartAskedTrace(trace);
    return std::nullopt;
}
