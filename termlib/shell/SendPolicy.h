// What the window does with the command waiting in its command line: one state, changed only by
// the events below, each through one row of a table (SendPolicyRows, SendPolicy.cpp). The stop
// comes first: a stop still waiting is written before anything replaces it, goes out at once
// while an error box is open, and is the one thing the close step writes. Nothing but a stop ever
// waits behind an open box. Line gone means the line itself is gone (TComm::LineGone, which the
// window asks before each event): nothing more can reach the mount, so nothing more is sent.
// Window thread only.
//
//  event        | Idle       | Command waits         | Stop waits            | Line gone | Closed
//  queue        | put >Cmd   | put >Cmd              | send, put >Cmd        | drop new  | -
//   (box open)  | drop new   | drop, drop new >Idle  | send, drop new >Idle  | drop new  | -
//  queue stop   | put >Stop  | put >Stop             | send, put >Stop       | drop new  | -
//   (box open)  | put, send  | drop, put, send >Idle | send, put, send >Idle | drop new  | -
//  timer        | -          | send >Idle            | send >Idle            | -         | -
//   (box open)  | -          | drop >Idle            | send >Idle            | -         | -
//  box opens    | -          | drop >Idle            | send >Idle            | -         | -
//  line goes    | tell >Gone | drop, tell >Gone      | drop, tell >Gone      | -         | -
//  close        | >Closed    | drop >Closed          | send >Closed          | >Closed   | -
//  send clicked | send       | send >Idle            | send >Idle            | drop      | -
//
// "put" places the new text in the command line and arms the send timer; "send" writes what
// waits now (after "put": the new text); "drop" disarms the timer and names what waited as not
// sent, "drop new" names the new text so, each on standard error, in the trace and, while a box is
// open, in that box; "tell" reports the line's loss in one box, whose detail
// names the line, the cause, that nothing more is sent, and what was dropped.
//
// A send that fails leaves the rest of its row undone, and then:
//  - when the line is gone: the row "line goes" follows, and a new text not yet put is dropped;
//  - otherwise a stop that failed still waits (Stop waits, the timer armed) and is tried again at
//    the next tick, a box open or not; a new stop the row had not yet put waits with it, a new
//    command is dropped; any other command that failed leaves Idle (the command line keeps it).
//    The failure's box reports it, or standard error when a box is open already; a stop's, the
//    first time only: each try after it holds the window only for the time its bytes need at
//    the line's speed plus a tenth of a second, and fails without a box or a word; standard
//    error says once that it is tried again at every tick, and once how that ended (sent after
//    so many tries, or not sent as the line went or the window closed).
// The send step itself, however it is started, leaves nothing waiting. A box closing changes
// nothing.
#pragma once

#include <QString>

#include <span>

class TSendPolicy {
public:
    enum class State { Idle, CommandWaiting, StopWaiting, LineGone, Closed };
    enum class Event {
        Queue,
        QueueBoxOpen,
        QueueStop,
        QueueStopBoxOpen,
        Timer,
        TimerBoxOpen,
        BoxOpens,
        LineGoes,
        Close,
        SendClicked
    };
    // What the window does for an event, in this order: something with what waits, then with
    // the new text, then the report.
    enum Step : unsigned {
        kSendWaiting = 1, // write what waits in the command line now
        kDropWaiting = 2, // disarm the send timer, name what waited
        kPutNew = 4,      // put the new text in the command line and arm the send timer
        kSendNew = 8,     // and write it now
        kDropNew = 16,    // name the new text; nothing queued
        kTell = 32,       // report the line's loss
    };

    struct Outcome {
        unsigned steps;
        State next;
    };
    struct Row {
        State from;
        Event event;
        unsigned steps;
        State to;
    };

    State Now() const { return state_; }
    // The row for this event in the present state: the steps, then the state to enter once they
    // are done (Enter). A pair the table does not list does nothing and keeps the state.
    Outcome On(Event event) const;
    void Enter(State next) { state_ = next; }
    // The send step ran, however it was started: nothing waits any more.
    void Sent();

    // Whether a text is a stop command, one that must never be replaced or held back.
    static bool IsStop(const QString& text);

private:
    State state_ = State::Idle;
};

// The table itself, for the window and for its test.
std::span<const TSendPolicy::Row> SendPolicyRows();
