#include "PortMap.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace {

// The carriage return counts as a blank, so a file with CRLF line ends reads the same as one with
// LF. Text of blanks alone gives an empty string.
std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The "COMn=VALUE" lines of a file, first one for a number standing; what is skipped is warned
// about. `valid` says whether a value is acceptable and, when not, why.
template <typename Valid>
std::map<int, std::string> ReadLines(const std::string& text, const std::string& fileName,
                                     Valid valid, std::vector<std::string>& warnings) {
    std::map<int, std::string> lines;
    std::map<int, int> lineOf;
    std::istringstream in(text);
    std::string raw;
    for (int lineNumber = 1; std::getline(in, raw); ++lineNumber) {
        const std::string line = Trimmed(raw);
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = fileName + ":" + std::to_string(lineNumber) + ": skipped: ";
        const auto equals = line.find('=');
        const int number =
            equals == std::string::npos ? 0 : ComNumberOf(Trimmed(line.substr(0, equals)));
        if (number == 0) {
            warnings.push_back(where + "expected COMn=PATH");
            continue;
        }
        const std::string value = Trimmed(line.substr(equals + 1));
        if (std::string why = valid(value); !why.empty()) {
            warnings.push_back(where + why);
            continue;
        }
        if (lineOf.count(number) != 0) {
            warnings.push_back(where + "COM" + std::to_string(number) +
                               " is already given on line " + std::to_string(lineOf[number]));
            continue;
        }
        lines[number] = value;
        lineOf[number] = lineNumber;
    }
    return lines;
}

std::string CheckPath(const std::string& value) {
    return IsPortPath(value) ? "" : "the path must be absolute or tcp:HOST:PORT";
}

std::string CheckById(const std::string& value) {
    return value.empty() || value.find('/') != std::string::npos ? "expected a by-id name" : "";
}

} // namespace

int ComNumberOf(const std::string& text) {
    if (text.size() < 4 || text.size() > 6)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != "COM"[i])
            return 0;
    if (text[3] == '0')
        return 0;
    int number = 0;
    for (std::size_t i = 3; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        number = number * 10 + (text[i] - '0');
    }
    return number <= 255 ? number : 0;
}

bool IsPortPath(const std::string& path) {
    return (path.size() > 1 && path[0] == '/') || (path.rfind("tcp:", 0) == 0 && path.size() > 4);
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
    const auto user = ReadLines(in.userFile, in.userFileName, CheckPath, map.warnings);
    const auto system = ReadLines(in.systemFile, in.systemFileName, CheckPath, map.warnings);
    auto records = ReadLines(in.records, in.recordsName, CheckById, map.warnings);

    const std::string byIdPrefix = in.byIdDirectory + "/";
    auto linkOf = [&](const std::string& byId) { return byIdPrefix + byId; };

    // Numbers a newly seen adapter must not take, and paths that already have a number.
    std::set<int> taken;
    std::set<std::string> pinnedPaths;
    for (const auto* file : {&user, &system})
        for (const auto& [number, path] : *file) {
            taken.insert(number);
            pinnedPaths.insert(path);
        }

    std::map<int, PortChoice> automatic;
    for (std::size_t i = 0; i < in.builtIn.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        automatic[number] = {in.builtIn[i], PortSource::BuiltIn, "", ""};
        taken.insert(number);
    }
    // A record whose number a built-in port holds now stays, but does not reach its adapter.
    std::set<std::string> recorded;
    for (auto it = records.begin(); it != records.end();) {
        const auto& [number, byId] = *it;
        if (!recorded.insert(byId).second) {
            map.warnings.push_back(in.recordsName + ": skipped: " + byId + " has two numbers");
            it = records.erase(it);
            continue;
        }
        if (automatic.count(number) == 0)
            automatic[number] = {linkOf(byId), PortSource::Adapter, byId, ""};
        taken.insert(number);
        ++it;
    }

    std::vector<PortAdapter> adapters = in.adapters;
    std::sort(adapters.begin(), adapters.end(),
              [](const PortAdapter& a, const PortAdapter& b) { return a.byId < b.byId; });
    for (const auto& adapter : adapters) {
        if (recorded.count(adapter.byId) != 0 || pinnedPaths.count(linkOf(adapter.byId)) != 0 ||
            pinnedPaths.count(adapter.device) != 0)
            continue;
        int number = 1;
        while (taken.count(number) != 0)
            ++number;
        if (number > 255)
            break;
        taken.insert(number);
        records[number] = adapter.byId;
        recorded.insert(adapter.byId);
        automatic[number] = {linkOf(adapter.byId), PortSource::Adapter, adapter.byId, ""};
        map.recordsChanged = true;
    }
    for (const auto& [number, byId] : records)
        map.records += "COM" + std::to_string(number) + "=" + byId + "\n";

    // What a pinned path is, when it is an adapter.
    auto byIdOf = [&](const std::string& path) -> std::string {
        if (path.rfind(byIdPrefix, 0) == 0)
            return path.substr(byIdPrefix.size());
        for (const auto& adapter : in.adapters)
            if (adapter.device == path)
                return adapter.byId;
        return "";
    };
    auto pin = [&](int number, const std::string& path, PortSource source) {
        if (map.choices.count(number) == 0)
            map.choices[number] = {path, source, byIdOf(path), ""};
    };
    for (const auto& [number, value] : in.environment)
        pin(number, value, PortSource::Environment);
    for (const auto& [number, path] : user)
        pin(number, path, PortSource::UserFile);
    for (const auto& [number, path] : system)
        pin(number, path, PortSource::SystemFile);
    for (const auto& [number, choice] : automatic)
        if (map.choices.count(number) == 0)
            map.choices[number] = choice;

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
