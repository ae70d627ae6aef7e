// The send policy's table, cell by cell: every state and event, read from the table the header
// and the README show, against what the policy does. The two tables are the policy's only
// description, so they are the data here.
#include "SendPolicy.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using State = TSendPolicy::State;
using Event = TSendPolicy::Event;

// The rows of both tables, in this order, and the columns in the order of State.
constexpr Event kEventRows[] = {
    Event::Queue, Event::QueueBoxOpen, Event::QueueStop, Event::QueueStopBoxOpen,
    Event::Timer, Event::TimerBoxOpen, Event::BoxOpens,  Event::LineGoes,
    Event::Close, Event::SendClicked,
};
constexpr State kStateColumns[] = {State::Idle, State::CommandWaiting, State::StopWaiting,
                                   State::LineGone, State::Closed};

std::string Trim(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Split(const std::string& text, const std::string& by) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (auto at = text.find(by); at != std::string::npos; at = text.find(by, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + by.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

// A cell: steps in their order ("send, put, send"), then the state entered after "→" or ">"
// (none: the state stays); "-" or "–" does nothing.
TSendPolicy::Outcome Cell(const std::string& written, State from) {
    static const std::map<std::string, State> states = {{"Idle", State::Idle},
                                                        {"Cmd", State::CommandWaiting},
                                                        {"Command", State::CommandWaiting},
                                                        {"Stop", State::StopWaiting},
                                                        {"Gone", State::LineGone},
                                                        {"Line gone", State::LineGone},
                                                        {"Closed", State::Closed}};
    std::string text = Trim(written);
    TSendPolicy::Outcome outcome{0, from};
    if (text == "-" || text == "–")
        return outcome;
    for (const std::string arrow : {"→", ">"})
        if (const auto at = text.find(arrow); at != std::string::npos) {
            const std::string state = Trim(text.substr(at + arrow.size()));
            EXPECT_EQ(states.count(state), 1u) << "no such state: " << state;
            outcome.next = states.count(state) ? states.at(state) : from;
            text = Trim(text.substr(0, at));
            break;
        }
    bool put = false;
    for (const std::string& raw : Split(text, ",")) {
        const std::string step = Trim(raw);
        if (step.empty())
            continue;
        if (step == "send") {
            outcome.steps |= put ? TSendPolicy::kSendNew : TSendPolicy::kSendWaiting;
        } else if (step == "put") {
            outcome.steps |= TSendPolicy::kPutNew;
            put = true;
        } else if (step == "drop") {
            outcome.steps |= TSendPolicy::kDropWaiting;
        } else if (step == "drop new") {
            outcome.steps |= TSendPolicy::kDropNew;
        } else if (step == "tell") {
            outcome.steps |= TSendPolicy::kTell;
        } else {
            ADD_FAILURE() << "no such step: " << step << " in " << written;
        }
    }
    return outcome;
}

// The table's rows: the lines from the one whose first cell starts with `header` on, each cut at
// `bar` into its event and one cell per state, up to the first line that is not such a row.
std::vector<std::vector<std::string>> TableIn(const std::string& path, const std::string& prefix,
                                              const std::string& header) {
    std::ifstream file(path);
    EXPECT_TRUE(file.good()) << path;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    bool inside = false;
    while (std::getline(file, line)) {
        if (line.rfind(prefix, 0) != 0) {
            if (inside)
                break;
            continue;
        }
        std::string body = line.substr(prefix.size());
        if (!body.empty() && body.front() == '|')
            body = body.substr(1);
        if (!body.empty() && body.back() == '|')
            body.pop_back();
        std::vector<std::string> cells = Split(body, "|");
        if (!inside) {
            inside = Trim(cells[0]).rfind(header, 0) == 0 && cells.size() == 6;
            continue;
        }
        if (cells.size() != 6)
            break;
        if (Trim(cells[1]).rfind("---", 0) == 0)
            continue; // the Markdown rule under the header
        rows.push_back(cells);
    }
    return rows;
}

void ExpectTheTableIsThePolicy(const std::vector<std::vector<std::string>>& rows,
                               const std::string& where) {
    ASSERT_EQ(rows.size(), std::size(kEventRows)) << where;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < std::size(kStateColumns); ++c) {
            TSendPolicy policy;
            policy.Enter(kStateColumns[c]);
            const TSendPolicy::Outcome want = Cell(rows[r][c + 1], kStateColumns[c]);
            const TSendPolicy::Outcome got = policy.On(kEventRows[r]);
            EXPECT_EQ(got.steps, want.steps) << where << ": " << Trim(rows[r][0]) << " × column "
                                             << c + 1 << ": " << rows[r][c + 1];
            EXPECT_EQ(got.next, want.next) << where << ": " << Trim(rows[r][0]) << " × column "
                                           << c + 1 << ": " << rows[r][c + 1];
        }
    }
}

} // namespace

TEST(SendPolicyTable, EveryCellOfTheHeadersTableIsWhatThePolicyDoes) {
    ExpectTheTableIsThePolicy(TableIn(SEND_POLICY_HEADER, "//  ", "event"), "SendPolicy.h");
}

TEST(SendPolicyTable, EveryCellOfTheReadmesTableIsWhatThePolicyDoes) {
    ExpectTheTableIsThePolicy(TableIn(README_PATH, "", "Event"), "README.md");
}

// Every row of the code's table is a cell of the tables: none is listed twice, none lies outside.
TEST(SendPolicyTable, TheCodesRowsAreEachOneCell) {
    std::map<std::pair<State, Event>, int> seen;
    for (const TSendPolicy::Row& row : SendPolicyRows())
        EXPECT_EQ(++seen[std::make_pair(row.from, row.event)], 1);
    EXPECT_LE(SendPolicyRows().size(), std::size(kEventRows) * std::size(kStateColumns));
}

// What every state but Closed and Line gone does with the send step itself, however it ran.
TEST(SendPolicyTable, TheSendStepLeavesNothingWaiting) {
    for (State state : kStateColumns) {
        TSendPolicy policy;
        policy.Enter(state);
        policy.Sent();
        const bool stays = state == State::Closed || state == State::LineGone;
        EXPECT_EQ(policy.Now(), stays ? state : State::Idle);
    }
}

TEST(SendPolicyTable, TheStopsAreTheFiveStopCommands) {
    for (const char* stop : {"#:Q#", "#:Qn#", "#:Qs#", "#:Qe#", "#:Qw#"})
        EXPECT_TRUE(TSendPolicy::IsStop(stop)) << stop;
    for (const char* other : {"#:Mn#", "#:Q", "#:Qn##:Qs#", "#:GR#", "", "#:q#"})
        EXPECT_FALSE(TSendPolicy::IsStop(other)) << other;
}
