/*
 * Carries bytes between one descriptor and the controller. Incoming bytes pass through the framer,
 * and each frame is traced and, unless it is ignored or asks for a hang-up, answered through the
 * reply plan, which turns the answer into timed items. These wait in a byte-limited queue ordered
 * by due time. The owner asks nextDue() when to wake and calls writeDue() to send what is due,
 * possibly in several partial writes.
 */
#include "session.h"

#include <cerrno>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace mountsim {

namespace {

// A peer that reads nothing must not make us hoard memory.
constexpr std::size_t maxQueuedBytes = 64 * 1024;

} // namespace

Session::Session(int fd, LineKind kind, std::string who, Controller& controller, ReplyPlan& plan,
                 Trace& trace, std::optional<Dialect> forced)
    : fd_(fd), kind_(kind), who_(std::move(who)), controller_(controller), plan_(plan),
      trace_(trace), forced_(forced), dialect_(forced.value_or(Dialect::Native)) {
    trace_.event(
        who_ + "dialect " + std::string(dialectName(dialect_)) +
        (forced_ ? " (--dialect)" : " (classic once the peer sends the alignment query 0x06)"));
}

void Session::chooseDialect(Dialect dialect, const std::string& why) {
    if (forced_ || dialect == dialect_) {
        return;
    }
    dialect_ = dialect;
    trace_.event(who_ + "dialect " + std::string(dialectName(dialect)) + ": " + why);
}

// A stall still running when the session ends is reported here, so the trace must outlive the
// session.
Session::~Session() {
    endStall();
}

std::optional<SteadyTime> Session::nextDue() const {
    if (queue_.empty()) {
        return std::nullopt;
    }
    // The front is the earliest, since enqueue() never lets due times decrease along the queue.
    return queue_.front().due;
}

Session::State Session::readable() {
    char bytes[4096];
    const ssize_t count = ::read(fd_, bytes, sizeof bytes);
    // A count of 0 is end of file. EAGAIN and EINTR only mean that nothing was read this time, so
    // the line stays open.
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
        return State::Failed;
    }
    if (count < 0) {
        return State::Open;
    }
    return receive(std::string_view(bytes, static_cast<std::size_t>(count)));
}

Session::State Session::receive(std::string_view bytes) {
    for (const Frame& frame : framer_.feed(bytes)) {
        take(frame);
        // Frames behind the one that asked for the hang-up are left unhandled.
        if (hangUpAsked_) {
            return State::HangUp;
        }
    }
    return State::Open;
}

void Session::take(const Frame& frame) {
    switch (frame.kind) {
    case Frame::Kind::Ignored:
        trace_.received(who_, frame.text, "ignored");
        return;
    case Frame::Kind::AlignmentQuery:
        trace_.received(who_, frame.text);
        chooseDialect(Dialect::Classic,
                      "the peer sent the alignment query 0x06, as planetarium programs do");
        answer({}, controller_.alignment());
        return;
    case Frame::Kind::Command:
        break;
    }
    const std::string framed = ":" + frame.text + "#";
    // Tested before the controller sees the command, so a command that hangs up is neither
    // executed nor answered.
    if (plan_.hangsUpOn(frame.text)) {
        trace_.received(who_, framed);
        trace_.event(who_ + "hang-up on " + framed);
        hangUpAsked_ = true;
        return;
    }
    const Answer reply = controller_.handle(frame.text, dialect_);
    trace_.received(who_, framed, reply ? "" : "unknown");
    if (const std::string note = controller_.takeNote(); !note.empty()) {
        trace_.note(who_ + note);
    }
    // The command itself was already handled in the old dialect; the switch counts from the next
    // one. An unknown command does not switch.
    if (reply && !frame.text.empty() &&
        std::string_view("/&*").find(frame.text.front()) != std::string_view::npos) {
        chooseDialect(Dialect::Native, "the peer sent " + framed + ", a command of the tools");
    }
    answer(frame.text, reply.value_or(""));
}

void Session::answer(std::string_view command, const std::string& bytes) {
    const SteadyTime arrival = std::chrono::steady_clock::now();
    const SteadyTime lastDue = queue_.empty() ? arrival : queue_.back().due;
    ReplyPlan::Result result = plan_.plan(command, bytes, arrival, lastDue);
    if (result.dropped) {
        trace_.reply(who_, bytes, "dropped");
    }
    for (Outgoing& item : result.items) {
        enqueue(std::move(item));
    }
}

void Session::sendNoise(std::size_t count) {
    enqueue({std::chrono::steady_clock::now(), plan_.noise(count), "noise"});
}

void Session::enqueue(Outgoing item) {
    // With 65530 bytes queued, a 6-byte item still fits and a 7-byte one is dropped. A partly sent
    // front item counts in full until it is popped.
    if (queuedBytes_ + item.bytes.size() > maxQueuedBytes) {
        // One line when the stall begins and one with the count when it ends: a peer that
        // never reads must not flood standard error.
        if (stalledReplies_ == 0) {
            std::fprintf(stderr,
                         "mountsim: %sthe peer is not reading; its replies are dropped until it "
                         "reads again\n",
                         who_.c_str());
            trace_.event(who_ + "the peer is not reading");
        }
        ++stalledReplies_;
        stalledBytes_ += item.bytes.size();
        trace_.reply(who_, item.bytes, "not sent, the peer is not reading: " + item.label);
        return;
    }
    endStall();
    if (!queue_.empty()) {
        // Noise is due at once, but behind an answer due in 500 ms it waits those 500 ms too, so
        // bytes keep their queue order.
        item.due = std::max(item.due, queue_.back().due);
    }
    queuedBytes_ += item.bytes.size();
    queue_.push_back(std::move(item));
}

void Session::endStall() {
    if (stalledReplies_ == 0) {
        return;
    }
    const std::string text = std::to_string(stalledReplies_) + " replies (" +
                             std::to_string(stalledBytes_) +
                             " bytes) were dropped while the peer was not reading";
    std::fprintf(stderr, "mountsim: %s%s\n", who_.c_str(), text.c_str());
    trace_.event(who_ + text);
    stalledReplies_ = 0;
    stalledBytes_ = 0;
}

Session::State Session::writeDue() {
    while (!queue_.empty() && queue_.front().due <= std::chrono::steady_clock::now()) {
        const Outgoing& item = queue_.front();
        const char* data = item.bytes.data() + sentOfFront_;
        const std::size_t left = item.bytes.size() - sentOfFront_;
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a signal; send() works
        // on sockets only, hence write() for the other kind.
        const ssize_t count = kind_ == LineKind::Tcp ? ::send(fd_, data, left, MSG_NOSIGNAL)
                                                     : ::write(fd_, data, left);
        if (count < 0) {
            // Not writable now: poll() waits for POLLOUT.
            const bool wait = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            return wait ? State::Open : State::Failed;
        }
        sentOfFront_ += static_cast<std::size_t>(count);
        // If 4 of 9 bytes went out, the next call resumes at offset 4 with 5 left.
        if (sentOfFront_ < item.bytes.size()) {
            return State::Open;
        }
        // Traced once the whole item is written, and before pop_front(), which destroys what
        // `item` refers to.
        trace_.reply(who_, item.bytes, item.label == "answer" ? "" : item.label);
        queuedBytes_ -= item.bytes.size();
        sentOfFront_ = 0;
        queue_.pop_front();
    }
    // A drained queue shows the peer reads again, so the stall ends without waiting for another
    // reply.
    if (queue_.empty()) {
        endStall();
    }
    return State::Open;
}

} // namespace mountsim
