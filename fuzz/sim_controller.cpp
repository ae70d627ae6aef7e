// The simulator's controller behind its framer, in the dialect the first byte chooses (its low
// bit: native or classic), on the line the other bytes are. Every answer passes CheckAnswer; a
// set that answers "1" followed by its query gives back what was set (in the query's own form:
// compared once both are read back, to the precision the query gives).
#include "FuzzTarget.h"
#include "SimRig.h"
#include "framer.h"
#include "settings.h"
#include "text_forms.h"

#include <cmath>
#include <optional>

using namespace mountsim;

namespace {

// A set command's code and value, the blanks a classic set may have before its value dropped.
struct Set {
    // `code` is the code handed to Split and `value` is the rest of the command. Both are views,
    // not copies, so a Set is good only while the command's text lives.
    std::string_view code, value;
};

// On a mismatch it returns false and leaves `set` untouched, so a caller can try one code after
// another with the same Set.
bool Split(std::string_view command, std::string_view code, Set& set) {
    if (!command.starts_with(code))
        return false;
    std::string_view value = command.substr(code.size());
    // Blanks are dropped only after two-letter codes that start with S: "Sg 123" gives "123",
    // while "&XRA 5" keeps its blank. SM, SN, SO and SP are left out, as a leading blank there
    // belongs to the text.
    const bool classicSet = code.size() == 2 && code[0] == 'S' &&
                            std::string_view("MNOP").find(code[1]) == std::string_view::npos;
    while (classicSet && value.starts_with(' '))
        value.remove_prefix(1);
    set = {code, value};
    return true;
}

std::string Query(Controller& controller, std::string_view code, Dialect dialect) {
    // No answer at all becomes an empty text here, which then fails the "#" check below.
    const std::string answer = controller.handle(code, dialect).value_or("");
    fuzz::CheckAnswer(code, answer);
    fuzz::Check(answer.ends_with('#'), "a query's answer ends with \"#\"",
                std::string(code) + " -> " + answer);
    return answer.substr(0, answer.size() - 1);
}

template <typename T>
void SameValue(const std::optional<T>& set, const std::optional<T>& got, std::string_view command,
               const std::string& answer) {
    // Two empty optionals compare equal, so both must hold a value: a set that answers 1 although
    // its value cannot be parsed fails here too.
    fuzz::Check(set.has_value() && got.has_value() && *set == *got,
                "a set that answers 1 is given back by its query",
                std::string(command) + " then " + answer);
}

// Within `unit` (the query's precision), the way round a circle of `turn` where there is one.
void Near(std::optional<double> set, std::optional<double> got, double unit, double turn,
          std::string_view command, const std::string& answer) {
    // A side that could not be parsed counts as immensely far apart, so it fails for whatever unit
    // is asked.
    double apart = set && got ? std::fabs(*set - *got) : 1e300;
    // On a circle of 86400, 86399 and 0 lie 86399 apart one way and 1 the other, and the shorter
    // way counts. Without fabs, the 1e300 of a missing value would turn negative here and pass.
    if (turn > 0)
        apart = std::min(apart, std::fabs(turn - apart));
    fuzz::Check(apart <= unit, "a set that answers 1 is given back by its query",
                std::string(command) + " then " + answer);
}

// Finds the query that belongs to the set command and compares the two values. The first matching
// code decides, the settings table before the codes written out here; a command that matches none
// is not compared.
void CheckGivenBack(Controller& controller, std::string_view command, Dialect dialect) {
    const bool classic = dialect == Dialect::Classic;
    Set set;
    for (const SettingField& field : settingFields()) {
        if (!Split(command, field.setCode, set))
            continue;
        const std::string got = Query(controller, field.queryCode, dialect);
        // The dialect changes only how the answer to Gg or GG is read; the value that was set goes
        // through the field's own parser in both.
        const auto read = classic && field.queryCode == "Gg"   ? parseWestLongitude(got)
                          : classic && field.queryCode == "GG" ? parseUtcMinusLocal(got)
                                                               : field.parse(got);
        SameValue(field.parse(set.value), read, command, got);
        return;
    }
    if (Split(command, "Sg", set) || Split(command, "SG", set)) {
        const bool longitude = set.code == "Sg";
        const std::string got = Query(controller, longitude ? "Gg" : "GG", dialect);
        const auto read = longitude ? (classic ? parseWestLongitude(got) : parseLongitude(got))
                                    : (classic ? parseUtcMinusLocal(got) : parseUtcOffset(got));
        // Here the set value is read the same way in both dialects, and only the answer's parser
        // follows the dialect.
        SameValue(longitude ? parseWestLongitude(set.value) : parseUtcMinusLocal(set.value), read,
                  command, got);
        return;
    }
    // These texts are compared byte for byte, blanks included: after "SM Home", GM must give back
    // " Home".
    for (const char letter : std::string_view("MNOP")) {
        if (command.size() >= 2 && command[0] == 'S' && command[1] == letter) {
            const std::string got = Query(controller, std::string("G") + letter, dialect);
            SameValue(std::optional(std::string(command.substr(2))), std::optional(got), command,
                      got);
            return;
        }
    }
    // The first "=" parts number from text: "&U3=A=B" is asked back with "&LU3" and must give
    // "A=B".
    if (command.starts_with("&U") && command.find('=') != std::string_view::npos) {
        const std::size_t equals = command.find('=');
        const std::string got =
            Query(controller, "&LU" + std::string(command.substr(2, equals - 2)), dialect);
        SameValue(std::optional(std::string(command.substr(equals + 1))), std::optional(got),
                  command, got);
        return;
    }
    // These codes serve both ways: with a value after them they set, alone they query.
    for (const std::string_view code : {"&XRA", "&XDEC"}) {
        if (Split(command, code, set)) {
            const std::string got = Query(controller, code, dialect);
            SameValue(parseBaseConstant(set.value), parseBaseConstant(got), command, got);
            return;
        }
    }
    if (Split(command, "SL", set)) {
        const std::string got = Query(controller, "GL", dialect);
        // The times must match exactly, so the clock may not move between the set and this query.
        SameValue(parseTimeOfDay(set.value), parseTimeOfDay(got), command, got);
        return;
    }
    if (Split(command, "SC", set)) {
        const std::string got = Query(controller, "GC", dialect);
        SameValue(parseDate(set.value), parseDate(got), command, got);
        return;
    }
    if (Split(command, "Sr", set) || Split(command, "Sd", set)) {
        const bool rightAscension = set.code == "Sr";
        const std::string got = Query(controller, rightAscension ? "Gr" : "Gd", dialect);
        // The answer's shape tells its precision. "12:34.5" counts tenths of a minute, so 6
        // seconds are allowed, against 1 for "12:34:56"; a declination of at most 7 bytes, such as
        // "+35*00", has no seconds, so 60 are allowed.
        const bool shortForm =
            rightAscension ? got.find('.') != std::string::npos : got.size() <= 7;
        // Right ascension wraps at 86400 seconds, a full day; declination has no way round, hence
        // the turn of 0.
        if (rightAscension)
            Near(parseRightAscension(set.value), parseRightAscension(got), shortForm ? 6 : 1, 86400,
                 command, got);
        else
            Near(parseDeclination(set.value), parseDeclination(got), shortForm ? 60 : 1, 0, command,
                 got);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const Dialect dialect = (data[0] & 1) != 0 ? Dialect::Classic : Dialect::Native;
    fuzz::StillClock clock;
    fuzz::MemoryStore store;
    // One controller takes all the input's frames, so earlier commands shape the answers to later
    // ones; the next input starts with a new one.
    Controller controller(clock, store, {}, dialect);
    Framer framer;
    for (const Frame& frame : framer.feed(fuzz::Bytes(data + 1, size - 1))) {
        if (frame.kind == Frame::Kind::AlignmentQuery) {
            const std::string answer = controller.alignment();
            fuzz::Check(answer == "P" || answer == "A" || answer == "L",
                        "the alignment query answers P, A or L", answer);
            continue;
        }
        if (frame.kind != Frame::Kind::Command)
            continue;
        const std::string answer = controller.handle(frame.text, dialect).value_or("");
        fuzz::CheckAnswer(frame.text, answer);
        // Only an accepted set is asked back. SC is accepted with a longer answer that begins
        // "1Updating", so a plain comparison with "1" would miss it.
        if (answer == "1" || (answer.starts_with("1Updating") && frame.text.starts_with("SC")))
            CheckGivenBack(controller, frame.text, dialect);
    }
    return 0;
}
