// What the window does with the command waiting in its command line: one state, changed only by
// the events below, each through one row of a table (SendPolicy.cpp). The stop comes first: a
// stop still waiting is written before anything replaces it, goes out at once while an error box
// is open, and is the one thing the close step writes. Window thread only.
//
//   event          Idle          Command waits     Stop waits            Line failed   Closed
//   queue          put    >Cmd   put      >Cmd     send, put    >Cmd     put    >Cmd   -
//   queue stop     put    >Stop  put      >Stop    send, put    >Stop    drop new      -
//    (box open)    put, send     put, send >Idle   send,put,send >Idle   drop new      -
//   timer          -             send     >Idle    send         >Idle    -             -
//    (box open)    -             wait              send         >Idle    -             -
//   box opens      -             wait              send         >Idle    -             -
//   line fails     >Failed       drop     >Failed  drop         >Failed  -             -
//   close          >Closed       drop     >Closed  send         >Closed  >Closed       -
//   send clicked   send          send     >Idle    send         >Idle    send   >Idle   -
//
// "put" places the new text in the command line and arms the send timer; "send" writes what
// waits now; "drop" disarms the timer and names what was dropped on standard error. A send that
// fails on the line leaves Line failed, any other failure Idle; the steps after it are not
// carried out. The send step itself, however it is started, leaves nothing waiting. A box closing
// changes nothing: a command still waiting goes at the next tick.
#pragma once

#include <QString>

class TSendPolicy {
public:
    enum class State { Idle, CommandWaiting, StopWaiting, LineFailed, Closed };
    enum class Event {
        Queue,
        QueueStop,
        QueueStopBoxOpen,
        Timer,
        TimerBoxOpen,
        BoxOpens,
        LineFails,
        Close,
        SendClicked
    };
    // What the window does for an event, in this order: something with what waits, then with
    // the new text.
    enum Step : unsigned {
        kSendWaiting = 1, // write what waits in the command line now
        kDropWaiting = 2, // disarm the send timer, name what waited on standard error
        kPutNew = 4,      // put the new text in the command line and arm the send timer
        kSendNew = 8,     // and write it now
        kDropNew = 16,    // name the new text on standard error; nothing queued
    };

    struct Outcome {
        unsigned steps;
        State next;
    };

    State Now() const { return state_; }
    // The row for this event in the present state: the steps, then the state to enter once they
    // are done (Enter).
    Outcome On(Event event) const;
    void Enter(State next) { state_ = next; }
    // The send step ran, however it was started: nothing waits any more.
    void Sent();
    // A send failed; `onTheLine`: the line itself failed (ECommReadWriteError). The steps after
    // it are not carried out.
    void SendFailed(bool onTheLine);

    // Whether a text is a stop command, one that must never be replaced or held back.
    static bool IsStop(const QString& text);

private:
    State state_ = State::Idle;
};
