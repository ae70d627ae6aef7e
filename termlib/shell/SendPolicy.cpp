/*
 * Decides what happens to a waiting command by looking up one constant table with the present
 * state and the event. The lookup changes nothing: the window carries out the returned steps and
 * calls Enter last, so a send that fails midway can end in another state than the row names. Sent
 * also moves the state, and the window calls it before the write, so a refused stop has to be put
 * back to StopWaiting by the caller.
 */
#include "SendPolicy.h"

#include <algorithm>
#include <iterator>

namespace {

using State = TSendPolicy::State;
using Event = TSendPolicy::Event;

// Each step is one bit, so a row joins several with |: kDropWaiting | kPutNew | kSendNew is 2 + 4
// + 8 = 14. The order written in a row means nothing, as the window tests the bits in its own
// fixed order.
constexpr unsigned kSendWaiting = TSendPolicy::kSendWaiting;
constexpr unsigned kDropWaiting = TSendPolicy::kDropWaiting;
constexpr unsigned kPutNew = TSendPolicy::kPutNew;
constexpr unsigned kSendNew = TSendPolicy::kSendNew;
constexpr unsigned kDropNew = TSendPolicy::kDropNew;
constexpr unsigned kTell = TSendPolicy::kTell;

// The table of SendPolicy.h, row by row; a pair not listed does nothing and keeps the state.
constexpr TSendPolicy::Row kRows[] = {
    {State::Idle, Event::Queue, kPutNew, State::CommandWaiting},
    {State::Idle, Event::QueueBoxOpen, kDropNew, State::Idle},
    {State::Idle, Event::QueueStop, kPutNew, State::StopWaiting},
    {State::Idle, Event::QueueStopBoxOpen, kPutNew | kSendNew, State::Idle},
    {State::Idle, Event::LineGoes, kTell, State::LineGone},
    {State::Idle, Event::Close, 0, State::Closed},
    {State::Idle, Event::SendClicked, kSendWaiting, State::Idle},

    {State::CommandWaiting, Event::Queue, kPutNew, State::CommandWaiting},
    {State::CommandWaiting, Event::QueueBoxOpen, kDropWaiting | kDropNew, State::Idle},
    {State::CommandWaiting, Event::QueueStop, kPutNew, State::StopWaiting},
    {State::CommandWaiting, Event::QueueStopBoxOpen, kDropWaiting | kPutNew | kSendNew,
     State::Idle},
    {State::CommandWaiting, Event::Timer, kSendWaiting, State::Idle},
    {State::CommandWaiting, Event::TimerBoxOpen, kDropWaiting, State::Idle},
    {State::CommandWaiting, Event::BoxOpens, kDropWaiting, State::Idle},
    {State::CommandWaiting, Event::LineGoes, kDropWaiting | kTell, State::LineGone},
    {State::CommandWaiting, Event::Close, kDropWaiting, State::Closed},
    {State::CommandWaiting, Event::SendClicked, kSendWaiting, State::Idle},

    {State::StopWaiting, Event::Queue, kSendWaiting | kPutNew, State::CommandWaiting},
    {State::StopWaiting, Event::QueueBoxOpen, kSendWaiting | kDropNew, State::Idle},
    {State::StopWaiting, Event::QueueStop, kSendWaiting | kPutNew, State::StopWaiting},
    {State::StopWaiting, Event::QueueStopBoxOpen, kSendWaiting | kPutNew | kSendNew, State::Idle},
    {State::StopWaiting, Event::Timer, kSendWaiting, State::Idle},
    {State::StopWaiting, Event::TimerBoxOpen, kSendWaiting, State::Idle},
    {State::StopWaiting, Event::BoxOpens, kSendWaiting, State::Idle},
    {State::StopWaiting, Event::LineGoes, kDropWaiting | kTell, State::LineGone},
    {State::StopWaiting, Event::Close, kSendWaiting, State::Closed},
    {State::StopWaiting, Event::SendClicked, kSendWaiting, State::Idle},

    {State::LineGone, Event::Queue, kDropNew, State::LineGone},
    {State::LineGone, Event::QueueBoxOpen, kDropNew, State::LineGone},
    {State::LineGone, Event::QueueStop, kDropNew, State::LineGone},
    {State::LineGone, Event::QueueStopBoxOpen, kDropNew, State::LineGone},
    {State::LineGone, Event::Close, 0, State::Closed},
    {State::LineGone, Event::SendClicked, kDropWaiting, State::LineGone},
};

} // namespace

// The span views a constant array that lives as long as the program, so callers may keep it.
std::span<const TSendPolicy::Row> SendPolicyRows() {
    return kRows;
}

TSendPolicy::Outcome TSendPolicy::On(Event event) const {
    // The first match wins, so a pair must be listed only once. A Queue in StopWaiting gives 1 + 4
    // = 5 and CommandWaiting: the old stop is written before the new text replaces it.
    for (const Row& row : kRows)
        if (row.from == state_ && row.event == event)
            return {row.steps, row.to};
    // Closed has no rows, so every event ends here once the window has closed.
    return {0, state_};
}

void TSendPolicy::Sent() {
    // These two states are final for sending; falling back to Idle would let new commands be
    // queued again.
    if (state_ != State::Closed && state_ != State::LineGone)
        state_ = State::Idle;
}

bool TSendPolicy::IsStop(const QString& text) {
    static const QString stops[] = {"#:Q#", "#:Qn#", "#:Qs#", "#:Qe#", "#:Qw#"};
    // The whole text must match, case included. Two stops joined, "#:Qn##:Qs#", do not count, so
    // StopWaiting and not the text tells that a stop waits.
    return std::find(std::begin(stops), std::end(stops), text) != std::end(stops);
}
