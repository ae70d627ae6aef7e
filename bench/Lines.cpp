/*
 * Builds the two windows being compared and notes when bytes reach the far end. The bare window
 * repeats the shell's work with plain Qt timers and a socket notifier on a raw descriptor.
 * ArrivalClock polls on its own thread and shares the armed loop and the arrival time with the
 * caller through atomics. A caller arms it, causes the traffic, runs the loop and then reads the
 * arrival.
 */
#include "Lines.h"

#include "Measure.h"
#include "termlib/shell/CommandRows.h"
#include "testkit/TestLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

const std::array<TCommandButtonRow, 1> kPanel = {{{"Button10", ":GR#", {8, 8, 75, 25}, "#:GR#"}}};

// Shift JIS bytes to UTF-8 with glibc's converter, as a bare program would; a byte it cannot
// take becomes U+FFFD and is stepped over. Zero bytes are left out.
std::string Decode(iconv_t converter, const std::string& bytes) {
    std::string in = bytes;
    std::erase(in, '\0');
    std::string out;
    // One input byte yields at most three bytes of UTF-8, U+FFFD included, so the output cannot
    // run out of room.
    out.resize(in.size() * 3 + 16);
    // Resets the converter, which is kept between calls and may hold state from the previous text.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    while (fromLeft > 0) {
        // On a bad or cut character iconv stops with the pointers just before it. For "A" and a
        // lone 0x82, "A" is converted, 0x82 becomes U+FFFD, and the result is four bytes.
        if (iconv(converter, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1))
            break;
        if (toLeft < 3)
            break;
        std::memcpy(to, "\xEF\xBF\xBD", 3);
        to += 3;
        toLeft -= 3;
        ++from;
        --fromLeft;
    }
    out.resize(out.size() - toLeft);
    return out;
}

} // namespace

std::unique_ptr<TShellForm> MakeShellWindow() {
    auto form = std::make_unique<TShellForm>(kTestLayout);
    MakeCommandButtons(*form, form->Panel1, kPanel);
    return form;
}

QPushButton* PanelButton(TShellForm& form) {
    return form.Panel1->findChild<QPushButton*>(QStringLiteral("Button10"));
}

int OpenRawNearEnd(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (fd >= 0 && tcgetattr(fd, &t) == 0) {
        // Raw mode turns off echo, line buffering and character translation, which would alter or
        // hold back the bytes.
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

BareWindow::BareWindow(const std::string& linePath)
    : fd_(OpenRawNearEnd(linePath)), converter_(iconv_open("UTF-8", "CP932")) {
    setFixedSize(670, 160);
    Button = new QPushButton(QStringLiteral(":GR#"), this);
    Button->setGeometry(24, 120, 75, 25);
    Reply = new QLineEdit(this);
    Reply->setGeometry(304, 64, 241, 20);
    // The default limit of 32767 characters would cut the text of a flood: 50 ms at 1 MB/s is
    // about 50000 bytes.
    Reply->setMaxLength(1 << 30);
    Reply->setEnabled(false);

    sendTimer_.setTimerType(Qt::PreciseTimer);
    sendTimer_.setInterval(50);
    sendTimer_.setSingleShot(true);
    connect(Button, &QPushButton::clicked, this, [this] {
        // Further clicks during the wait neither restart it nor add a second write.
        if (!sendTimer_.isActive())
            sendTimer_.start();
    });
    connect(&sendTimer_, &QTimer::timeout, this,
            [this] { [[maybe_unused]] ssize_t n = ::write(fd_, "#:GR#", 5); });

    replyTimer_.setTimerType(Qt::PreciseTimer);
    replyTimer_.setInterval(50);
    replyTimer_.setSingleShot(true);
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            BytesRead += static_cast<std::uint64_t>(n);
            gathered_.append(buffer, static_cast<std::size_t>(n));
        }
        // Later bytes don't restart the wait, so a steady stream is still shown at intervals.
        if (!replyTimer_.isActive())
            replyTimer_.start();
    });
    connect(&replyTimer_, &QTimer::timeout, this, [this] {
        Reply->setText(QString::fromStdString(Decode(converter_, gathered_)));
        gathered_.clear();
    });
}

BareWindow::~BareWindow() {
    // The notifier must go before the descriptor it watches is closed; as a child widget's object
    // it would otherwise outlive it.
    delete notifier_;
    ::close(fd_);
    iconv_close(converter_);
}

ArrivalClock::ArrivalClock(int farEnd) : fd_(farEnd), thread_([this] { Run(); }) {}

// The thread sees the flag after its current poll, so joining can take about 100 ms.
ArrivalClock::~ArrivalClock() {
    stop_ = true;
    thread_.join();
}

void ArrivalClock::Arm(QEventLoop* loop) {
    // Cleared before the loop is published; the other order could erase an arrival noted in
    // between.
    arrival_ = -1;
    loop_ = loop;
}

void ArrivalClock::Run() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        // Taken before the drain, so reading time doesn't count. The drain relies on a
        // non-blocking descriptor to end.
        const std::int64_t now = NowNs();
        char buffer[4096];
        while (read(fd_, buffer, sizeof buffer) > 0) {
        }
        // The exchange hands over the loop once, so only the first arrival after Arm is noted, and
        // its time is stored before the quit is posted.
        if (QEventLoop* loop = loop_.exchange(nullptr)) {
            arrival_ = now;
            QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
        if (p.revents & (POLLHUP | POLLERR))
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // no near end open yet
    }
}

// A queued quit posted before exec() still ends the loop, because it is delivered once the loop
// runs.
void RunUntilQuit(QEventLoop& loop, int limitMs) {
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    loop.exec();
}
