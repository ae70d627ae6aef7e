/*
 * Turns the ports files, records, variables and device lists into one table from COM number to
 * path. ReadLines reduces the two ports files and the records to numbered lines. MapPorts collects
 * the numbers that files and built-in ports hold, fits the adapters in around them, then merges
 * the sources so that the first to claim a number keeps it. The order matters: an adapter can be
 * placed only once the fixed numbers and the records are known. The updated records leave as text
 * in the result, to be given to the next mapping.
 */
#include "PortMap.h"

#include "LineForms.h"
#include "platform/core/Escape.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>
#include <sstream>

namespace {

constexpr int kWarningsPerFile = 5;   // then one line counts the rest
constexpr long long kSeenStep = 3600; // last-seen times are brought up to date at most hourly
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// Counting "\r" as a blank lets a file with CRLF line ends read like any other, since std::getline
// leaves it at the end of the line.
std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

struct Line {
    std::string value;
    int lineNumber = 0;
};

// The "COMn=VALUE" lines of a file, first one for a number standing; what is skipped is warned
// about, up to a few warnings per file. `valid` says whether a value is acceptable and, when not,
// why. `offeredOnly` warns about lines for numbers the tools do not offer.
template <typename Valid>
std::map<int, Line> ReadLines(const std::string& text, const std::string& fileName, Valid valid,
                              bool offeredOnly, std::vector<std::string>& warnings) {
    std::map<int, Line> lines;
    int said = 0, unsaid = 0;
    auto warn = [&](std::string warning) {
        if (said < kWarningsPerFile) {
            ++said;
            warnings.push_back(std::move(warning));
        } else {
            ++unsaid;
        }
    };
    // rfind from position 0 tests the start only, without searching the text. 3 is the mark's
    // length in bytes; left in, the mark would become part of the first line's name.
    std::istringstream in(text.rfind(kByteOrderMark, 0) == 0 ? text.substr(3) : text);
    std::string raw;
    for (int lineNumber = 1; std::getline(in, raw); ++lineNumber) {
        const std::string line = Trimmed(raw);
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
        const auto equals = line.find('=');
        // 0 stands for no usable number; a line without "=" gets it too, so both end in the same
        // warning.
        const int number =
            equals == std::string::npos ? 0 : ComNumberOf(Trimmed(line.substr(0, equals)));
        if (number == 0) {
            warn(where + "skipped: expected COMn=PATH");
            continue;
        }
        const std::string value = Trimmed(line.substr(equals + 1));
        // The value is checked before the number is looked up, so a bad line does not claim its
        // number: after "COM1=tcp:host", a later "COM1=/dev/ttyS1" still counts.
        if (std::string why = valid(value); !why.empty()) {
            warn(where + "skipped: " + why);
            continue;
        }
        if (auto it = lines.find(number); it != lines.end()) {
            warn(where + "skipped: " + ComName(number) + " is already given on line " +
                 std::to_string(it->second.lineNumber));
            continue;
        }
        if (offeredOnly && number > kOfferedPorts)
            warn(where + ComName(number) + ": the tools offer COM1 to COM4");
        lines[number] = {value, lineNumber};
    }
    if (unsaid > 0)
        warnings.push_back(fileName + ": and " + std::to_string(unsaid) + " more lines skipped");
    return lines;
}

// Whether a by-id name survives a record line: a blank ends the name there, a line end or another
// control character breaks the line, and a file name has no "/". udev's names never hold one; a
// name that does gets no number.
bool RecordableById(const std::string& byId) {
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there
    // and pass for control characters.
    for (const char c : byId)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '/')
            return false;
    return !byId.empty();
}

// Judges the name alone, up to the first space. A time that cannot be read does not cost an
// adapter its record, as RecordOf makes it 0.
std::string CheckById(const std::string& value) {
    return RecordableById(value.substr(0, value.find(' '))) ? "" : "expected a by-id name";
}

struct Record {
    std::string byId;
    long long seen = 0; // 0: not known
};

Record RecordOf(const std::string& value) {
    Record record;
    const auto blank = value.find(' ');
    record.byId = value.substr(0, blank);
    if (blank != std::string::npos) {
        // Text that is not a number gives 0 and a negative time is raised to 0, so both count as
        // not known.
        std::istringstream(value.substr(blank + 1)) >> record.seen;
        record.seen = std::max(record.seen, 0LL);
    }
    return record;
}

std::string Day(long long seconds) {
    if (seconds <= 0)
        return "an unknown day";
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[16] = "";
    if (localtime_r(&time, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace

// Control characters are looked for in the whole value, whatever its form. The form then judges
// only what follows its prefix: of "tcp:h:99999" it is handed "h:99999".
std::string PortPathProblem(const std::string& path) {
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "the path holds a control character";
    const LineForm& form = FormOf(path);
    return form.problem(path.substr(std::strlen(form.prefix)));
}

// The value goes through Printable because it may hold the very control character that rules it
// out, or be very long.
std::string VariableProblem(int number, const std::string& value) {
    const std::string why = PortPathProblem(value);
    return why.empty() ? why
                       : "the variable " + ComName(number) + "=" + Printable(value) +
                             " cannot be used: " + why;
}

// Works on the text, not on parsed records, so lines for other numbers stay as they are. If
// several lines have the number, all go and `byId` is the name from the last. A final line without
// a line end gains one.
std::string WithoutRecord(const std::string& records, int number, std::string& byId) {
    std::istringstream in(records);
    std::string kept, line;
    byId.clear();
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos && ComNumberOf(Trimmed(line.substr(0, equals))) == number) {
            byId = RecordOf(Trimmed(line.substr(equals + 1))).byId;
            continue;
        }
        kept += line + "\n";
    }
    return kept;
}

std::string Printable(const std::string& text, std::size_t limit) {
    return Escaped(text, Escape::Message, limit);
}

PortChoice PortMap::Choice(int number) const {
    if (auto it = choices.find(number); it != choices.end())
        return it->second;
    PortChoice none;
    none.reason = "no ports-file line, built-in port or adapter has this number";
    return none;
}

PortMap MapPorts(const PortInputs& in) {
    PortMap map;
    const auto user = ReadLines(in.userFile, in.userFileName, PortPathProblem, true, map.warnings);
    const auto system =
        ReadLines(in.systemFile, in.systemFileName, PortPathProblem, true, map.warnings);
    const auto recordLines = ReadLines(in.records, in.recordsName, CheckById, false, map.warnings);

    const std::string byIdPrefix = in.byIdDirectory + "/";
    auto linkOf = [&](const std::string& byId) { return byIdPrefix + byId; };

    // Numbers held by something other than a record, with what holds them; paths that already
    // have a number.
    std::map<int, std::string> fixed;
    std::set<std::string> pinnedPaths;
    // The system file goes first so that, for a number in both files, the user's line is the one
    // left in `fixed`. Variables are not entered: one that covers COM2 hides the adapter recorded
    // there but does not make it move.
    for (const auto* file : {&system, &user})
        for (const auto& [number, line] : *file) {
            fixed[number] = line.value;
            pinnedPaths.insert(line.value);
        }
    std::map<int, PortChoice> automatic;
    for (std::size_t i = 0; i < in.builtIn.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        automatic[number] = {in.builtIn[i], PortSource::BuiltIn, "", ""};
        fixed[number] = in.builtIn[i];
    }

    std::map<int, Record> records;
    std::set<std::string> recorded;
    // The map runs from the lowest number up, so an adapter with two records keeps the lower one.
    for (const auto& [number, line] : recordLines) {
        Record record = RecordOf(line.value);
        if (!recorded.insert(record.byId).second) {
            map.warnings.push_back(in.recordsName + ": skipped: " + record.byId +
                                   " has two numbers");
            map.recordsChanged = true;
            continue;
        }
        records[number] = record;
    }
    std::set<std::string> present;
    for (const auto& adapter : in.adapters)
        present.insert(adapter.byId);
    auto pinned = [&](const PortAdapter& adapter) {
        return pinnedPaths.count(linkOf(adapter.byId)) != 0 ||
               pinnedPaths.count(adapter.device) != 0;
    };
    // The number an adapter gets now: the lowest free one; past COM4 and `takeOver`, the number
    // of the adapter absent longest, when one holds a number up to COM4.
    auto numberFor = [&](const std::string& byId, bool takeOver) {
        int number = 1;
        while (fixed.count(number) != 0 || records.count(number) != 0)
            ++number;
        // Without `takeOver` the call only asks: it changes nothing, and its answer may lie past
        // COM4.
        if (number <= kOfferedPorts || !takeOver)
            return number;
        // 0 means none found yet. With absent adapters last seen at 300, 100, 200 and 400 on COM1
        // to COM4, `oldest` goes to 1, then 2, and stays there. On a tie the lower number is
        // taken, and an unknown time, 0, counts as the oldest.
        int oldest = 0;
        for (int n = 1; n <= kOfferedPorts; ++n) {
            auto it = records.find(n);
            if (it != records.end() && fixed.count(n) == 0 && present.count(it->second.byId) == 0 &&
                (oldest == 0 || it->second.seen < records[oldest].seen))
                oldest = n;
        }
        // Every number up to COM4 is held by something fixed or by an adapter now plugged in. The
        // newcomer goes beyond them, up to COM255, or gets 0, no number.
        if (oldest == 0)
            return number <= 255 ? number : 0;
        // The note reads the old record, so it must come before the erase. The caller stores the
        // new adapter under the freed number.
        map.notes.push_back(ComName(oldest) + ": " + byId + " takes the number of " +
                            records[oldest].byId + ", unplugged longest (last seen " +
                            Day(records[oldest].seen) + ")");
        records.erase(oldest);
        return oldest;
    };

    std::vector<PortAdapter> adapters;
    std::copy_if(in.adapters.begin(), in.adapters.end(), std::back_inserter(adapters),
                 [](const PortAdapter& adapter) { return RecordableById(adapter.byId); });
    // Sorting makes the result independent of the order the adapters are listed in: of two new
    // ones, the name that sorts first is served first.
    std::sort(adapters.begin(), adapters.end(),
              [](const PortAdapter& a, const PortAdapter& b) { return a.byId < b.byId; });
    for (const auto& adapter : adapters) {
        // A record that a pinned adapter already has is left alone and goes on holding its number.
        if (pinned(adapter))
            continue;
        auto held = std::find_if(records.begin(), records.end(),
                                 [&](const auto& r) { return r.second.byId == adapter.byId; });
        int number = 0;
        if (held != records.end()) {
            const int old = held->first;
            const Record record = held->second;
            // The adapter's own record is removed before the search so that its own number can
            // come out as free. `old` and `record` are copies because the erase ends `held`.
            records.erase(held);
            const int free = numberFor(adapter.byId, false);
            // An unfixed number up to COM4 is kept even when a lower one is free. One beyond is
            // kept only while nothing better is free: from COM5 with COM1 held, `free` is 2 and
            // the adapter moves.
            if (fixed.count(old) == 0 && (old <= kOfferedPorts || free > kOfferedPorts)) {
                records[old] = record;
                if (in.now > 0 && in.now - record.seen >= kSeenStep) {
                    records[old].seen = in.now;
                    map.recordsChanged = true;
                }
                continue;
            }
            // If `old` is not fixed, the failed test above means that `free` is within COM4, so it
            // is used as it is. Only an adapter that lost its number may take over an absent
            // one's.
            number = fixed.count(old) != 0 ? numberFor(adapter.byId, true) : free;
            map.notes.push_back(
                adapter.byId + " moved from " + ComName(old) + " to " +
                (number != 0 ? ComName(number) : "no number") + ": " + ComName(old) + " is " +
                (fixed.count(old) != 0 ? fixed[old] + " now" : "beyond what the tools offer"));
        } else {
            number = numberFor(adapter.byId, true);
        }
        map.recordsChanged = true;
        if (number != 0)
            records[number] = {adapter.byId, in.now};
    }
    for (const auto& [number, record] : records) {
        map.records += ComName(number) + "=" + record.byId;
        if (record.seen > 0)
            map.records += " " + std::to_string(record.seen);
        map.records += "\n";
        // An absent adapter's record can share its number with a built-in port. The port gets the
        // number, while the record stays in the text.
        if (automatic.count(number) == 0)
            automatic[number] = {linkOf(record.byId), PortSource::Adapter, record.byId, ""};
    }

    // What a pinned path is, when it is an adapter.
    auto byIdOf = [&](const std::string& path) -> std::string {
        // Under the by-id directory the name comes from the path itself, so it is known even while
        // the adapter is unplugged. A device path is matched only against adapters present.
        if (path.rfind(byIdPrefix, 0) == 0)
            return path.substr(byIdPrefix.size());
        for (const auto& adapter : in.adapters)
            if (adapter.device == path)
                return adapter.byId;
        return "";
    };
    auto pin = [&](int number, const std::string& path, PortSource source) {
        // The first caller wins, so the order of the loops below is the order of precedence.
        if (map.choices.count(number) == 0)
            map.choices[number] = {path, source, byIdOf(path), ""};
    };
    for (const auto& [number, value] : in.environment) {
        // The entry with an empty path still occupies the number, which keeps the files and the
        // automatic numbers from filling it.
        if (std::string why = VariableProblem(number, value); !why.empty())
            map.choices[number] = {"", PortSource::Environment, "", why};
        else
            pin(number, value, PortSource::Environment);
    }
    for (const auto& [number, line] : user)
        pin(number, line.value, PortSource::UserFile);
    for (const auto& [number, line] : system)
        pin(number, line.value, PortSource::SystemFile);
    for (const auto& [number, choice] : automatic)
        if (map.choices.count(number) == 0)
            map.choices[number] = choice;

    // Built from the final choices, not from the records: an adapter whose number a variable
    // covers, and which no other choice opens, is listed as unnumbered.
    std::set<std::string> reached;
    for (const auto& [number, choice] : map.choices)
        reached.insert(choice.path);
    for (const auto& adapter : in.adapters)
        if (reached.count(linkOf(adapter.byId)) == 0 && reached.count(adapter.device) == 0)
            map.unnumbered.push_back(linkOf(adapter.byId));
    for (const auto& device : in.unnamed)
        if (reached.count(device) == 0)
            map.unnumbered.push_back(device);
    return map;
}
