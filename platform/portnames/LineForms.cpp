#include "LineForms.h"

#include <climits>
#include <cstring>

namespace {

// Its words name the other forms there are; the windows translate them as they stand
// (platform/ui/PortTexts.cpp).
std::string DevicePathProblem(const std::string& path) {
    if (path.size() < 2 || path[0] != '/')
        return "the path must be absolute or tcp:HOST:PORT";
    if (path.size() >= PATH_MAX)
        return "the path is longer than " + std::to_string(PATH_MAX - 1) + " bytes";
    return "";
}

// HOST:PORT; the host may hold colons of its own ("[::1]:4001").
std::string ServerAddressProblem(const std::string& address) {
    const auto colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return "expected tcp:HOST:PORT";
    const std::string port = address.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) < 1 ||
        std::stoi(port) > 65535)
        return "the TCP port must be a number from 1 to 65535";
    return "";
}

// The terminal device last: its empty prefix is the start of every value.
constexpr LineForm kLineForms[] = {
    {"tcp:", ServerAddressProblem, false}, // a serial server, raw TCP
    {"", DevicePathProblem, true},         // a terminal device
};

} // namespace

const LineForm& FormOf(const std::string& value) {
    for (const LineForm& form : kLineForms)
        if (value.compare(0, std::strlen(form.prefix), form.prefix) == 0)
            return form;
    return kLineForms[std::size(kLineForms) - 1];
}

std::span<const LineForm> LineForms() {
    return kLineForms;
}
