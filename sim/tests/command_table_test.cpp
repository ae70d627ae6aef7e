// The command table against sim/README.md's command tables, and the table's lookup rule.

#include "commands.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mountsim {
namespace {

// A row as people read it: ":&XRA#", ":&XRA…#" (a set), "(classic)".
std::string described(const Command& row) {
    // Names a row in failure messages, and also serves as its identity where tests compare
    // lookups. The "…" keeps apart two rows that share a code, one with a value and one without.
    return ":" + std::string(row.code) + (row.form.value ? "…" : "") + "#" +
           (row.dialect ? " (" + std::string(dialectName(*row.dialect)) + ")" : "");
}

// Splits at each mark and keeps empty pieces, so n marks give n + 1 parts, and a text without the
// mark comes back whole as the only part. take() relies on that count. The mark must not be empty:
// it would be found at 0 forever.
std::vector<std::string> partedBy(std::string_view text, std::string_view mark) {
    std::vector<std::string> parts;
    for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark)) {
        parts.emplace_back(text.substr(0, at));
        text.remove_prefix(at + mark.size());
    }
    parts.emplace_back(text);
    return parts;
}

// The cells of a Markdown table line; "\|" stays inside its cell.
std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    // Starting at 1 skips the opening bar and keeps line[at - 1] in range. A cell is stored only
    // when its closing bar comes, so text after the last bar is dropped. Blanks stay: "| a | b |"
    // gives " a " and " b ", which is why readmeRows() compares header names with blanks around
    // them.
    for (std::size_t at = 1; at < line.size(); ++at) {
        if (line[at] == '|' && line[at - 1] != '\\') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += line[at];
        }
    }
    return cells;
}

// The texts in backquotes.
std::vector<std::string> inBackquotes(std::string_view text) {
    std::vector<std::string> texts;
    const std::vector<std::string> pieces = partedBy(text, "`");
    // The pieces alternate between outside and inside the quotes, beginning outside. "`1` or `0`"
    // parts into "", "1", " or ", "0" and "", so the odd indexes hold the quoted texts.
    for (std::size_t index = 1; index < pieces.size(); index += 2) {
        texts.push_back(pieces[index]);
    }
    return texts;
}

// One line of a README command table: the command cell and the answer cell in each dialect.
struct ReadmeRow {
    int line;
    std::string commands;
    // From a table without dialects this is the third cell, and `classic` stays empty.
    std::string native;
    std::string classic; // only in the table of the dialects
};

// Reads either the tables whose second column is headed `native` (true) or the other command
// tables (false); the two kinds keep their answers in different columns.
std::vector<ReadmeRow> readmeRows(bool dialectTable) {
    std::ifstream file(MOUNTSIM_README);
    // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    // If the file does not open, the loop reads nothing and the result is empty.
    EXPECT_TRUE(file) << MOUNTSIM_README;
    std::vector<ReadmeRow> rows;
    std::string line;
    bool inTable = false;
    for (int number = 1; std::getline(file, line); ++number) {
        // A line that does not start with a bar ends the table, so rows count only after a "
        // Command " header of their own.
        if (!line.starts_with("|")) {
            inTable = false;
            continue;
        }
        const std::vector<std::string> cells = cellsOf(line);
        if (cells.size() >= 3 && cells[0] == " Command ") {
            inTable = (cells[1] == " `native` ") == dialectTable;
            continue;
        }
        if (inTable && cells.size() >= 3 && !line.starts_with("|---")) {
            rows.push_back(dialectTable ? ReadmeRow{number, cells[0], cells[1], cells[2]}
                                        : ReadmeRow{number, cells[0], cells[2], {}});
        }
    }
    return rows;
}

// What the README says a row answers: the answer cells of the lines that list it.
using Said = std::map<const Command*, std::vector<std::string>>;

// Each command in `row`'s command cell, with the part of `answers` that is its: "A / B" in the
// command cell answers "a / b" in the answer cell, part for part.
void take(const ReadmeRow& row, const std::string& answers, Dialect dialect, Said& said,
          std::vector<std::string>& differences) {
    const std::vector<std::string> groups = partedBy(row.commands, " / ");
    std::vector<std::string> parts = partedBy(answers, " / ");
    // When the answer cell does not part like the command cell, its whole text goes to each group.
    // Two groups with the single answer "`1`" both get "`1`".
    if (parts.size() != groups.size()) {
        parts.assign(groups.size(), answers);
    }
    for (std::size_t group = 0; group < groups.size(); ++group) {
        for (const std::string& command : inBackquotes(groups[group])) {
            // Quoted texts that are not whole commands are passed over. The frame is then cut off,
            // since lookups take the bare text: ":GVP#" is looked up as "GVP".
            if (!command.starts_with(":") || !command.ends_with("#")) {
                continue;
            }
            const std::string text = command.substr(1, command.size() - 2);
            const Command* found = findCommand(commands(), text, dialect);
            const std::string where = "README line " + std::to_string(row.line) + ": ";
            if (found == nullptr || !found->handler) {
                differences.push_back(where + command + " is answered by no row");
            } else if (dialect == Dialect::Classic && !found->dialect) {
                differences.push_back(where + command + " has no row of its own in the classic " +
                                      "dialect, though the table of the dialects lists it");
            } else {
                // Keyed by the row's address, so a row listed on several README lines gathers all
                // their answer cells. The test later looks up &row from a new call of commands(),
                // which must therefore give the same rows in the same storage.
                said[found].push_back(parts[group]);
            }
        }
    }
}

// Each answer of the row ("1|0": "1" and "0") is one the README gives it in backquotes, or
// "none" where it says none.
void compareAnswers(const Command& row, const std::vector<std::string>& cells,
                    std::vector<std::string>& differences) {
    for (const std::string& answer : partedBy(row.answer, "|")) {
        const bool found = std::any_of(cells.begin(), cells.end(), [&](const std::string& cell) {
            const std::vector<std::string> texts = inBackquotes(cell);
            // "none" may stand anywhere in a cell as plain text. Other answers must equal a whole
            // quoted text, so "1" is not satisfied by "`10`". One matching cell is enough.
            return answer == "none" ? cell.find("none") != std::string::npos
                                    : std::find(texts.begin(), texts.end(), answer) != texts.end();
        });
        if (!found) {
            std::string readme;
            for (const std::string& cell : cells) {
                readme += (readme.empty() ? "" : "; ") + cell;
            }
            differences.push_back(described(row) + " answers `" + answer +
                                  "` by the command table, but the README says: " + readme);
        }
    }
}

TEST(CommandTable, AgreesWithTheReadmesTables) {
    // Differences are collected and reported together at the end, so one run shows them all.
    std::vector<std::string> differences;
    Said said;
    for (const ReadmeRow& row : readmeRows(false)) {
        take(row, row.native, Dialect::Native, said, differences);
    }
    for (const ReadmeRow& row : readmeRows(true)) {
        take(row, row.native, Dialect::Native, said, differences);
        take(row, row.classic, Dialect::Classic, said, differences);
    }
    // The other direction: the loops above went from the README to the table, this one finds rows
    // that no README line led to. Rows without a handler answer nothing and need no entry.
    for (const Command& row : commands()) {
        if (!row.handler) {
            continue;
        }
        const auto cells = said.find(&row);
        if (cells == said.end()) {
            differences.push_back(described(row) + " is in the command table, in no README table");
        } else {
            compareAnswers(row, cells->second, differences);
        }
    }
    std::ostringstream list;
    for (const std::string& difference : differences) {
        list << "\n  " << difference;
    }
    EXPECT_TRUE(differences.empty()) << "the command table and sim/README.md differ:" << list.str();
}

TEST(CommandTable, RowsAreUnambiguousAndFrameAlikeInEveryDialect) {
    const std::span<const Command> rows = commands();
    for (const Command& row : rows) {
        for (const Command& other : rows) {
            // A row is identified by its code, whether it takes a value, and its dialect. The
            // first two may be shared only by rows of different dialects.
            if (&row != &other && row.code == other.code && row.form.value == other.form.value) {
                EXPECT_NE(row.dialect, other.dialect) << "two rows for " << described(row);
                // The framer knows no dialect: it frames as the row of every dialect says.
                EXPECT_EQ(row.form.colon, other.form.colon) << described(row);
            }
        }
        // A row of one dialect needs a counterpart for every dialect. The "1" stands in as a value
        // so that the lookup reaches a row that takes one. The code is compared too, because a
        // shorter code could answer instead, as "&U" does for "&URESETx".
        if (row.dialect) {
            const Command* everyDialect =
                findCommand(rows, std::string(row.code) + (row.form.value ? "1" : ""), {});
            EXPECT_TRUE(everyDialect != nullptr && everyDialect->code == row.code)
                << described(row) << " has no row of every dialect";
        }
    }
}

// Which row answers depends on the codes, never on the order of the rows.
TEST(CommandTable, TheRowOrderDoesNotMatter) {
    const std::span<const Command> rows = commands();
    // The reversed rows are copies at other addresses, so the results are compared by described()
    // and not by pointer.
    const std::vector<Command> reversed(rows.rbegin(), rows.rend());
    const std::vector<std::string> texts = {
        "GVP",    "GV",           "GVPx",  "Ms",      "MS",       "Mgn100", "Mg",
        "SC 01",  "SC01/02/03",   "St +4", "SMa:b",   "Sx12",     "S",      "Br00",
        "&XRA",   "&XRA12345678", "&XDEC", "&URESET", "&URESETx", "&UNEW",  "&U01=1",
        "&Sg135", "&SM1",         "&HSR",  "&HSR05",  "/SB",      "/SB1",   "/XR",
        "Gg",     "GG",           "W1",    "W5",      "Q",        "Qn",     "*V"};
    for (const std::string& text : texts) {
        for (const Dialect dialect : {Dialect::Native, Dialect::Classic}) {
            const Command* forward = findCommand(rows, text, dialect);
            const Command* backward = findCommand(reversed, text, dialect);
            // Must stop the test on a mismatch: below, only `forward` is checked before both are
            // dereferenced.
            ASSERT_EQ(forward == nullptr, backward == nullptr) << text;
            if (forward != nullptr) {
                EXPECT_EQ(described(*forward), described(*backward)) << text;
            }
        }
    }
}

struct Lookup {
    // Without the leading ":" and the closing "#".
    std::string text;
    std::string row; // as described(); empty: none
};

void PrintTo(const Lookup& lookup, std::ostream* out) {
    *out << lookup.text;
}

class CommandLookup : public testing::TestWithParam<Lookup> {};

TEST_P(CommandLookup, TheLongestCodeAnswers) {
    const Command* row = findCommand(commands(), GetParam().text, Dialect::Native);
    // A row without a handler counts as no row, as in the README comparison.
    EXPECT_EQ(row != nullptr && row->handler ? described(*row) : "", GetParam().row);
}

// "&URESETx" shows the rule: "&URESET" takes no value, so the extra letter rules it out and the
// shorter "&U" answers with "RESETx" as its value. "GVPx" has no such shorter code to fall back
// on. The lookup does not judge the value: "&XRAx" still finds the row that takes one, and a
// single blank after "/SB" is value enough.
INSTANTIATE_TEST_SUITE_P(Codes, CommandLookup,
                         testing::Values(Lookup{"GVP", ":GVP#"}, Lookup{"GVPx", ""},
                                         Lookup{"Ms", ":Ms#"}, Lookup{"Mgs100", ":Mg…#"},
                                         Lookup{"&URESET", ":&URESET#"},
                                         Lookup{"&URESETx", ":&U…#"}, Lookup{"&XRA", ":&XRA#"},
                                         Lookup{"&XRA1", ":&XRA…#"}, Lookup{"&XRAx", ":&XRA…#"},
                                         Lookup{"SC 01/02/03", ":SC…#"}, Lookup{"SM Home", ":SM…#"},
                                         Lookup{"Sx12", ""}, Lookup{"/SB", ":/SB#"},
                                         Lookup{"/SB ", ":/SB…#"}, Lookup{"", ""}));

} // namespace
} // namespace mountsim
