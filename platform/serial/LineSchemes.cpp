// The kinds of line, one row each: the prefix of the values it opens and its open. A kind's file
// (<Kind>Line.cpp) defines its open and its Line; the build takes every such file.
#include "platform/serial/internal/Line.h"

#include <string_view>

namespace commapi {

std::unique_ptr<Line> OpenTcpLine(const std::string& target, std::string& why); // TcpLine.cpp
std::unique_ptr<Line> OpenTtyLine(const std::string& path, std::string& why);   // TtyLine.cpp

namespace {

// The terminal device last, as in the forms' table.
constexpr LineScheme kLineSchemes[] = {
    {"tcp:", OpenTcpLine}, // a serial server, raw TCP
    {"", OpenTtyLine},     // a terminal device
};

} // namespace

const LineScheme& SchemeOf(const LineForm& form) {
    for (const LineScheme& scheme : kLineSchemes)
        if (std::string_view(scheme.prefix) == form.prefix)
            return scheme;
    // A form without a row of its own here (LineSchemes_test.cpp says so) opens as a path.
    return kLineSchemes[std::size(kLineSchemes) - 1];
}

std::span<const LineScheme> LineSchemes() {
    return kLineSchemes;
}

} // namespace commapi
