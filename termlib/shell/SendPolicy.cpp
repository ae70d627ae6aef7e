/*
 * Answers what to do with the waiting command when an event comes, and keeps the one state this
 * depends on. On looks up a row and changes nothing; the window carries out the steps, then hands
 * the returned state to Enter. Sent and SendFailed set the state from inside the send step, and
 * Enter overwrites it unless a failed send has thrown first.
 */
#include "SendPolicy.h"

#include <algorithm>
#include <iterator>

namespace {

using State = TSendPolicy::State;
using Event = TSendPolicy::Event;

constexpr unsigned kSendWaiting = TSendPolicy::kSendWaiting;
constexpr unsigned kDropWaiting = TSendPolicy::kDropWaiting;
constexpr unsigned kPutNew = TSendPolicy::kPutNew;
constexpr unsigned kSendNew = TSendPolicy::kSendNew;
constexpr unsigned kDropNew = TSendPolicy::kDropNew;

struct Row {
    State from;
    Event event;
    // A set of Step bits. StopWaiting with Queue gives 1 | 4 = 5: the stop is written, then the
    // new text is put.
    unsigned steps;
    State to;
};

// The table of SendPolicy.h; a pair not listed does nothing and keeps the state.
constexpr Row kRows[] = {
    {State::Idle, Event::Queue, kPutNew, State::CommandWaiting},
    {State::Idle, Event::QueueStop, kPutNew, State::StopWaiting},
    {State::Idle, Event::QueueStopBoxOpen, kPutNew | kSendNew, State::Idle},
    {State::Idle, Event::LineFails, 0, State::LineFailed},
    {State::Idle, Event::Close, 0, State::Closed},
    {State::Idle, Event::SendClicked, kSendWaiting, State::Idle},

    {State::CommandWaiting, Event::Queue, kPutNew, State::CommandWaiting},
    {State::CommandWaiting, Event::QueueStop, kPutNew, State::StopWaiting},
    {State::CommandWaiting, Event::QueueStopBoxOpen, kPutNew | kSendNew, State::Idle},
    {State::CommandWaiting, Event::Timer, kSendWaiting, State::Idle},
    {State::CommandWaiting, Event::LineFails, kDropWaiting, State::LineFailed},
    {State::CommandWaiting, Event::Close, kDropWaiting, State::Closed},
    {State::CommandWaiting, Event::SendClicked, kSendWaiting, State::Idle},

    {State::StopWaiting, Event::Queue, kSendWaiting | kPutNew, State::CommandWaiting},
    {State::StopWaiting, Event::QueueStop, kSendWaiting | kPutNew, State::StopWaiting},
    {State::StopWaiting, Event::QueueStopBoxOpen, kSendWaiting | kPutNew | kSendNew, State::Idle},
    {State::StopWaiting, Event::Timer, kSendWaiting, State::Idle},
    {State::StopWaiting, Event::TimerBoxOpen, kSendWaiting, State::Idle},
    {State::StopWaiting, Event::BoxOpens, kSendWaiting, State::Idle},
    {State::StopWaiting, Event::LineFails, kDropWaiting, State::LineFailed},
    {State::StopWaiting, Event::Close, kSendWaiting, State::Closed},
    {State::StopWaiting, Event::SendClicked, kSendWaiting, State::Idle},

    {State::LineFailed, Event::Queue, kPutNew, State::CommandWaiting},
    {State::LineFailed, Event::QueueStop, kDropNew, State::LineFailed},
    {State::LineFailed, Event::QueueStopBoxOpen, kDropNew, State::LineFailed},
    {State::LineFailed, Event::Close, 0, State::Closed},
    {State::LineFailed, Event::SendClicked, kSendWaiting, State::Idle},
};

} // namespace

TSendPolicy::Outcome TSendPolicy::On(Event event) const {
    for (const Row& row : kRows)
        if (row.from == state_ && row.event == event)
            return {row.steps, row.to};
    // CommandWaiting with BoxOpens ends here, so the command goes on waiting. So does every event
    // in Closed, which no row starts from.
    return {0, state_};
}

void TSendPolicy::Sent() {
    // A send step called directly after the close must not bring back Idle, where Queue would arm
    // the timer again.
    if (state_ != State::Closed)
        state_ = State::Idle;
}

void TSendPolicy::SendFailed(bool onTheLine) {
    // The send step rethrows after this call, so Enter is skipped and the state set here is the
    // one that stands.
    if (state_ != State::Closed)
        state_ = onTheLine ? State::LineFailed : State::Idle;
}

bool TSendPolicy::IsStop(const QString& text) {
    static const QString stops[] = {"#:Q#", "#:Qn#", "#:Qs#", "#:Qe#", "#:Qw#"};
    // Whole texts are compared, case included: a stop joined to another command does not match.
    return std::find(std::begin(stops), std::end(stops), text) != std::end(stops);
}
