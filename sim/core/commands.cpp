/*
 * Finds the command-table row that answers a text and separates the value from the code.
 * findCommand tests every row it is given and lets ranksAbove choose between those that fit;
 * valueOf then cuts the same text by the winning row. colonAfter runs that search on a command
 * still arriving, so framing and answering follow the same forms.
 */
#include "commands.h"

#include <algorithm>

namespace mountsim {

namespace {

bool isLetter(char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Whether the form takes `rest`, what follows the code (or its start, for the framer).
bool takes(const Form& form, std::string_view rest) {
    if (!form.value) {
        return rest.empty();
    }
    return !form.letterFirst || (!rest.empty() && isLetter(rest.front()));
}

// Of two rows that both fit one text, whether `row` answers it rather than `other`.
bool ranksAbove(const Command& row, const Command& other) {
    if (row.code.size() != other.code.size()) {
        return row.code.size() > other.code.size();
    }
    if (row.form.value != other.form.value) {
        return !row.form.value;
    }
    return row.dialect.has_value() && !other.dialect.has_value();
}

} // namespace

std::string_view dialectName(Dialect dialect) {
    return dialect == Dialect::Classic ? "classic" : "native";
}

const Command* findCommand(std::span<const Command> rows, std::string_view text,
                           std::optional<Dialect> dialect) {
    const Command* best = nullptr;
    for (const Command& row : rows) {
        // The prefix test has to come first: substr throws when the code is longer than the text,
        // as with "G" against "GVP".
        const bool fits = text.starts_with(row.code) &&
                          takes(row.form, text.substr(row.code.size())) &&
                          (!row.dialect || row.dialect == dialect);
        if (fits && (best == nullptr || ranksAbove(row, *best))) {
            best = &row;
        }
    }
    return best;
}

std::string_view valueOf(const Command& row, std::string_view text) {
    std::string_view value = text.substr(row.code.size());
    if (row.form.dropsBlanks) {
        // An empty or all-blank value gives npos, which min cuts to the value's length, so nothing
        // is left.
        value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    }
    return value;
}

Colon colonAfter(std::string_view textSoFar) {
    const Command* row = findCommand(commands(), textSoFar, std::nullopt);
    if (row == nullptr) {
        return Colon::startsCommand;
    }
    // Until the "=" has come, as in "&U01", a colon still means that the "#" was lost.
    if (row->form.colon == Colon::afterEquals &&
        textSoFar.find('=', row->code.size()) == std::string_view::npos) {
        return Colon::startsCommand;
    }
    return row->form.colon;
}

} // namespace mountsim
