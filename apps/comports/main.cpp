// comports: shows which device each COM port of the tools stands for, and pins or unpins a COM
// number in the user's ports file. Runs no window; the rules it shows are PortMap's.
#include "platform/core/Options.h"
#include "platform/core/StandardError.h"
#include "platform/portnames/DeviceState.h"
#include "platform/portnames/LineForms.h"
#include "platform/portnames/PortNumbers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The help, around the two paragraphs that name the window programs.
const char kHelpStart[] = R"(NAME
    comports - show and pin the devices behind COM1 to COM4 of the QIRA tools

SYNOPSIS
    comports
    comports set COMn PATH
    comports unset COMn
    comports forget COMn
    comports --help | --version

DESCRIPTION
)";
// Begins inside the numbered list, because Help() puts the sentence "COMn stands for the first
// of:" right before it. This text does not go through Paragraph(), so its lines must be kept
// within 80 columns by hand. It also repeats limits that the code applies, such as 64 KiB, COM1 to
// COM4 and the exit statuses, so a change to one needs a change to the other.
const char kHelpMiddle[] = R"(      1. the environment variable COMn: an absolute device path, or
         tcp:HOST:PORT for a serial server (with a port from 1 to 65535; any
         other value stands for nothing);
      2. a line COMn=PATH in the user's ports file, then in the system's ports
         file;
      3. the automatic number: built-in ports with a UART (a /dev/ttyS* whose
         driver reports a port type) take COM1, COM2, ... in order; each USB or
         ACM adapter, known by its name in /dev/serial/by-id, gets the lowest
         free number the first time it is seen and keeps it, also while it is
         unplugged; a second adapter takes the next free number. An adapter
         whose number a built-in port or a ports-file line takes later moves to
         the lowest free number. When COM1 to COM4 are all held by adapters that
         are unplugged, a new adapter takes the number of the one unplugged
         longest. Both are said in a note.

    Without arguments, comports lists COM1 to COM4: the device, the adapter's
    by-id name, whether it is present and, when it cannot be opened, why ("not
    present", "in use", "no permission: join group G"; join with
    "sudo usermod -aG G $USER" and log in again), and where the choice comes
    from; "no device" and why for a number that stands for none. A device is in
    use when another program has it open or a uucp lock file
    (/run/lock/LCK..ttyUSB0) names a running program; the holder is named where
    it can be seen. Adapters present that no COM number reaches are listed after
    them. Listing is also "seeing": an adapter plugged in for the first time
    gets its number now.

COMMANDS
    set COMn PATH
        Pins COMn to PATH in the user's ports file, replacing any line for COMn
        there. PATH is absolute (a /dev/serial/by-id link stays right when the
        adapter moves to another USB socket), shorter than PATH_MAX and without
        control characters, or tcp:HOST:PORT with a port from 1 to 65535. Other
        lines and comments are kept. A ports file that is a link stays one; the
        file it points to is written.
    unset COMn
        Removes the lines for COMn from the user's ports file.
    forget COMn
        Drops the record of the adapter that has COMn as its automatic number,
        so the number is free again; the adapter gets the lowest free number
        when it is next seen.
    -h, --help
        Shows this text.
    --version
        Shows the version.

FILES
    $XDG_CONFIG_HOME/qira-tools/ports (default ~/.config/qira-tools/ports)
        The user's ports file: lines COMn=PATH; blank lines and lines starting
        with # are ignored; a line that is neither is skipped with a warning (at
        most five a file, then a count). Lines for COM5 and up are warned about:
        the tools offer COM1 to COM4. Only a regular file of at most 64 KiB is
        read; a FIFO or a device is warned about and ignored.
    /etc/qira-tools/ports
        The system's ports file, same form, read after the user's.
    $XDG_STATE_HOME/qira-tools/com-numbers
        (default ~/.local/state/qira-tools/com-numbers)
        The automatic numbers given to adapters so far and when each was last
        seen; written by the tools and comports.
    $XDG_STATE_HOME/qira-tools/lock
        Held while the numbers or the user's ports file change, by the tools and
        comports. Nobody waits for it more than about a second: a tool goes on
        with the numbers recorded so far, and comports set, unset and forget
        give up with exit status 1.

EXIT STATUS
    0   done
    1   the ports file or the records could not be read or written, or were
        locked
    2   wrong usage

SEE ALSO
)";

// The window programs, blank-separated, from the build's one list of them (cmake/Tools.cmake).
const char kWindowPrograms[] = QIRA_WINDOW_PROGRAMS;

// The words in lines indented by four blanks, as the help's paragraphs are, each at most 80
// columns long, a terminal's width.
std::string Paragraph(const std::string& text) {
    const std::string indent(4, ' ');
    // Reading word by word drops the original spacing and line breaks.
    std::istringstream words(text);
    std::string out;
    std::string line;
    for (std::string word; words >> word;) {
        // The 1 is the blank before the word. After a line of 70 characters, a word of 5 still
        // fits, as 4 + 70 + 1 + 5 is 80, while one of 6 starts a new line. The check for an empty
        // line lets a word that is too long stand alone instead of putting an empty line before
        // it.
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > 80) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The last line never reaches the wrap above, so it is added here.
    return out + indent + line + "\n";
}

// Builds two lists in one pass over the program names. For the names "a b", `named` becomes "a, b"
// and `pages` becomes "a(1), b(1)", the second for the SEE ALSO section that ends kHelpMiddle.
std::string Help() {
    std::istringstream programs(kWindowPrograms);
    std::string named;
    std::string pages;
    for (std::string program; programs >> program;) {
        // Taken before `named` grows, so the first program gets no comma in either list.
        const char* comma = named.empty() ? "" : ", ";
        named += comma + program;
        pages += comma + program + "(1)";
    }
    return kHelpStart +
           Paragraph("The tools (" + named +
                     ") offer the ports COM1 to COM4. COMn stands for the first of:") +
           kHelpMiddle + Paragraph(pages);
}

// Returns the status for wrong usage, so callers can end with "return Usage();".
int Usage() {
    std::fprintf(
        stderr,
        "usage: comports [set COMn PATH | unset COMn | forget COMn | --help | --version]\n");
    return 2;
}

// Says which rule chose the device. The ports files are named by their full paths, so the user can
// see which one to edit.
std::string SourceText(const PortChoice& choice, int number, const PortFiles& files) {
    switch (choice.source) {
    case PortSource::Environment:
        return "(variable " + ComName(number) + ")";
    case PortSource::UserFile:
        return "(" + files.user + ")";
    case PortSource::SystemFile:
        return "(" + files.system + ")";
    case PortSource::BuiltIn:
        return "(built-in)";
    case PortSource::Adapter:
        return "(automatic)";
    case PortSource::None:
        break;
    }
    return "";
}

void PrintChoice(int number, const PortChoice& choice, const PortFiles& files) {
    std::string line = ComName(number) + "  ";
    // An empty path means that the number stands for no device, so there is nothing to check and
    // the reason takes the place of the state.
    if (choice.path.empty()) {
        line += "-  -  no device: " + choice.reason; // as the COM choice's tip says
    } else {
        const DeviceStatus status = CheckDevice(choice.path);
        const std::string why = StatusText(status);
        // The fields are the device, the by-id name, the state and the source, two blanks apart. A
        // missing by-id name shows as "-" so the fields keep their places. A text from StatusText
        // wins; without one, the state is "not checked" or "present".
        line += Printable(status.device, 4096) + "  " + (choice.byId.empty() ? "-" : choice.byId) +
                "  " +
                (!why.empty()                             ? why
                 : status.state == DeviceState::Unchecked ? "not checked"
                                                          : "present") +
                "  " + SourceText(choice, number, files);
        // Met only for the further numbers that List() adds after the offered ones.
        if (number > kOfferedPorts)
            line += "  (beyond COM4: the tools do not offer it)";
    }
    std::printf("%s\n", line.c_str());
}

int List() {
    // One map serves the whole listing, so the numbered ports and the adapters without a number
    // come from the same view of the machine.
    const PortMap map = CurrentPortMap();
    const PortFiles files = PortFilePaths();
    for (int number = 1; number <= kOfferedPorts; ++number)
        PrintChoice(number, map.Choice(number), files);
    // Numbers beyond the offered ones are shown only while their device is there, whereas COM1 to
    // COM4 appear in any case.
    for (const auto& [number, choice] : map.choices)
        if (number > kOfferedPorts && CheckDevice(choice.path).state != DeviceState::Missing)
            PrintChoice(number, choice, files);
    if (!map.unnumbered.empty()) {
        std::printf("Adapters present without a number (pin one: comports set COMn PATH):\n");
        for (const auto& path : map.unnumbered) {
            const std::string device = DeviceBehind(path);
            // The device is added only when it differs from the path, as for a link. The strings
            // behind the c_str() calls live until printf returns, so they must stay inside this
            // one statement.
            std::printf("  %s%s%s\n", Printable(path, 4096).c_str(), device == path ? "" : "  ",
                        device == path ? "" : Printable(device, 4096).c_str());
        }
    }
    return 0;
}

// The ports file's text, whole; anything less is an error, so nothing is written back cut short.
std::string ReadWhole(const std::string& path) {
    std::string text, why;
    switch (ReadPortFile(path, text, why)) {
    // A missing file counts as an empty one, so the first set can create it.
    case FileState::Missing:
    case FileState::Whole:
        return text;
    // Only the beginning was read. Writing that back would lose the rest of the user's file.
    case FileState::Cut:
        throw std::runtime_error(path + ": longer than " + std::to_string(kPortFileLimit / 1024) +
                                 " KiB; not changed");
    // Leaves the switch for the throw below, where `why` holds the reason given by ReadPortFile.
    case FileState::Unusable:
        break;
    }
    throw std::runtime_error("cannot read " + path + ": " + why);
}

// Writes the file so a tool reading it at the same moment sees the old text or the new one.
void WriteWhole(const std::string& path, const std::string& text) {
    // On a first set the directory of the ports file may not exist yet.
    MakeParentDirectories(path, 0755);
    if (std::string why; !ReplaceFile(path, text, 0644, why))
        throw std::runtime_error("cannot write " + path + ": " + why);
}

// The text with COMn's lines left out; `dropped` counts them.
std::string Without(const std::string& text, int number, int& dropped) {
    std::istringstream in(text);
    std::string kept, line;
    // Set here, so the caller's starting value does not matter.
    dropped = 0;
    while (std::getline(in, line)) {
        // For " COM2 = /dev/ttyS2", start is 1 and equals is 6. The key is first "COM2 " and, once
        // the blank at its end is cut, "COM2". Blank lines, comments and lines without "=" skip
        // this and are kept.
        const auto start = line.find_first_not_of(" \t");
        const auto equals = line.find('=');
        if (start != std::string::npos && line[start] != '#' && equals != std::string::npos) {
            std::string key = line.substr(start, equals - start);
            // For an empty key, as in "=x", find_last_not_of gives npos, and npos + 1 wraps to 0,
            // which erase accepts.
            key.erase(key.find_last_not_of(" \t") + 1);
            // Compares numbers and not spellings, so "com2=..." is dropped along with "COM2=...".
            if (ComNumberOf(key) == number) {
                ++dropped;
                continue;
            }
        }
        // Also ends a last line that had no newline, so a line added after this text starts on its
        // own.
        kept += line + "\n";
    }
    return kept;
}

// Carries out set, unset and forget and returns the exit status. Wrong words are refused with 2
// before a file is touched; trouble with the lock or the files gives 1. The caller must have made
// sure that argv[1] is one of the three commands.
int Pin(int argc, char** argv) {
    const std::string command = argv[1];
    const bool set = command == "set";
    // The count includes the program's name: set has four words, the other two commands have
    // three.
    if (argc != (set ? 4 : 3))
        return Usage();
    const int number = ComNumberOf(argv[2]);
    if (number < 1 || number > kOfferedPorts) {
        SayOnStandardError(Printable(argv[2]) + ": the tools offer COM1 to COM4");
        return 2;
    }
    const std::string name = ComName(number);
    const std::string path = set ? argv[3] : "";
    // Only set has a path to judge; for the others `why` stays empty. The path goes into the ports
    // file as it is, so a newline in it would become a second line there.
    if (const std::string why = set ? PortPathProblem(path) : ""; !why.empty()) {
        SayOnStandardError(Printable(path) + ": " + why);
        return 2;
    }
    // Works on the adapter records and not on the ports file, so it ends before the file's path
    // and lock are needed.
    if (command == "forget") {
        std::string byId, why;
        if (!ForgetAdapter(number, byId, why)) {
            SayOnStandardError(why);
            return 1;
        }
        // Success with no name means that no adapter had the number. That is reported, but it is
        // no failure.
        if (byId.empty())
            std::printf("%s is no adapter's automatic number\n", name.c_str());
        else
            std::printf("%s forgotten: %s  (%s)\n", name.c_str(), byId.c_str(),
                        PortFilePaths().records.c_str());
        return 0;
    }
    const std::string file = PortFilePaths().user;
    try {
        // Must be taken before the file is read and kept until it is written. Otherwise another
        // comports could change the file in between, and its change would be overwritten.
        PortLock lock;
        if (!lock.Held())
            throw std::runtime_error(file + " not changed: " + lock.Why() + "; try again");
        int dropped = 0;
        // The old lines for COMn go first, for set as well, so the line added below is the only
        // one. With "COM4=a" and "COM2=b" in the file, setting COM4 to c leaves "COM2=b" and then
        // "COM4=c".
        std::string text = Without(ReadWhole(file), number, dropped);
        if (set) {
            // A tcp address has no file to look for. A device that is absent now earns a note
            // only, and the line is written all the same.
            if (FormOf(path).device && access(path.c_str(), F_OK) != 0)
                SayOnStandardError("note: " + path + " is not there now");
            text += name + "=" + path + "\n";
            WriteWhole(file, text);
            std::printf("%s=%s  (%s)\n", name.c_str(), path.c_str(), file.c_str());
        } else if (dropped == 0) {
            // Nothing was removed, so the file is not rewritten. The number may still come from an
            // adapter's record, which unset does not touch, so the message then names the command
            // that frees it.
            const PortChoice choice = CurrentPortMap().Choice(number);
            std::printf("%s was not set in %s%s\n", name.c_str(), file.c_str(),
                        choice.source == PortSource::Adapter
                            ? ("; it is the automatic number of " + choice.byId +
                               " (comports forget " + name + " frees it)")
                                  .c_str()
                            : "");
        } else {
            WriteWhole(file, text);
            std::printf("%s unset  (%s)\n", name.c_str(), file.c_str());
        }
    } catch (const std::exception& error) {
        // Failures of the lock, the reading and the writing all arrive here as one message.
        // WriteWhole comes after the other checks, so a refusal by the lock or by ReadWhole leaves
        // the file as it was.
        SayOnStandardError(error.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    NameTheProgram();
    // Also guards argv[1], which is read from here on.
    if (argc < 2) // with argc 0 (not even argv[0]) as with no arguments
        return List();
    const std::string command = argv[1];
    // Help and version are answered from the first word alone; further words are ignored.
    if (command == "--help" || command == "-h") {
        std::fputs(Help().c_str(), stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("comports (qira-tools) %s\n", QIRA_VERSION);
        return 0;
    }
    // Pin relies on this test: it treats a command that is neither set nor forget as unset.
    if (command == "set" || command == "unset" || command == "forget")
        return Pin(argc, argv);
    return Usage();
}
