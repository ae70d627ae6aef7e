// Why an open failed, in the words the error box, standard error and the trace show: each errno
// an open can meet, for a terminal device and for a serial server.
#include "platform/serial/internal/Errors.h"
#include "testkit/FakeDevices.h"
#include "testkit/PtyPair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace commapi;

TEST(OpenFailureWords, ForADevice) {
    FakeDevices machine;
    PtyPair line; // free, and this user may open it
    PtyPair heldLine;
    const pid_t holding = Sleeper(heldLine.Path());
    struct Row {
        int error;
        std::string path;
        std::string text;
    };
    const Row rows[] = {
        {ENOENT, "/nonexistent/ttyUSB0", "not present"},
        {ENOTDIR, "/nonexistent/ttyUSB0", "not present"},
        {ENXIO, line.Path(), "not present"},
        {ENODEV, line.Path(), "not present"},
        {EBUSY, line.Path(), "in use by another program"}, // nobody seen holding it
        {EBUSY, heldLine.Path(), "in use by sleep (PID " + std::to_string(holding) + ")"},
        {ENOTTY, "/dev/null", "not a serial line"},
        {EACCES, line.Path(), "no permission"}, // no group to name: the user may open it now
        {EPERM, line.Path(), "no permission"},
        {EIO, line.Path(), std::strerror(EIO)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::strerror(row.error));
        EXPECT_EQ(DeviceFailureText(row.path, row.error), row.text);
    }
    StopSleeper(holding);
}

TEST(OpenFailureWords, ForASerialServer) {
    struct Row {
        int error;
        std::string text;
    };
    const Row rows[] = {
        {ETIMEDOUT, "no answer within 3 s (name lookup and connect)"},
        {ENOENT, "no such host"},
        {EAGAIN, "the name could not be looked up just now (try again)"},
        {EINVAL, "not tcp:HOST:PORT"},
        {ECONNREFUSED, std::strerror(ECONNREFUSED)},
        {EHOSTUNREACH, std::strerror(EHOSTUNREACH)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::strerror(row.error));
        EXPECT_EQ(ServerFailureText(row.error), row.text);
    }
}

// Why a line that was open is gone, in the words the box that tells it shows.
TEST(LineLossWords, ForEachWayALineGoes) {
    struct Row {
        int error;
        std::string text;
    };
    const Row rows[] = {
        {EIO, "the line hung up (adapter unplugged, or the far end closed)"},
        {ENXIO, "the device is gone"},
        {ENODEV, "the device is gone"},
        {EPIPE, "the far end closed the line"},
        {ECONNRESET, "the server reset the connection"},
        {ETIMEDOUT, "the server stopped answering (keep-alive probes or data unanswered)"},
        {EHOSTUNREACH, "the server cannot be reached"},
        {ENOMEM, std::strerror(ENOMEM)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::strerror(row.error));
        EXPECT_EQ(LineLossText(row.error), row.text);
        EXPECT_EQ(IsLineGoneErrno(row.error), row.error != ENOMEM);
    }
}
