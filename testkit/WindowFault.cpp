/*
 * Takes the readings the fault tests compare: resources in use, captured reports, and the bytes
 * that arrive at the pseudo-terminal's far end.
 */
#include "WindowFault.h"

#include <algorithm>
#include <unistd.h>

Resources ResourcesBesides(const PtyPair& line) {
    // The far end is subtracted only while open, so closing it leaves the figure unchanged: 12
    // less 1, then 11 less 0.
    return {OpenDescriptorCount() - (line.Master() >= 0 ? 1 : 0), ThreadCount()};
}

void PrintTo(const Resources& r, std::ostream* os) {
    *os << r.descriptors << " descriptors, " << r.threads << " threads";
}

bool WriteUntilStuck(TComm& comm) {
    const std::string block(4096, 'x');
    // Bounded at 20,000 blocks, about 82 MB; a write error other than ctfQueueStuck is swallowed
    // and writing goes on.
    for (int i = 0; i < 20'000; ++i) {
        try {
            comm.WriteString(block);
        } catch (const ECommReadWriteError& e) {
            if (e.ErrorCode == ctfQueueStuck)
                return true;
        }
    }
    return false;
}

int WindowFault::ReportsStartingWith(const std::string& prefix) const {
    int n = 0;
    for (const std::string& r : reports)
        n += r.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

std::string WindowFault::Heard(std::size_t count, int limitMs) {
    std::string got;
    // Short of `count` when the time ran out: the caller compares what came.
    [[maybe_unused]] const bool all = QTest::qWaitFor(
        [&] {
            char buffer[256];
            // Asks for no more than is still missing, so later bytes stay in the line for the next
            // call.
            const std::size_t want = std::min(count - got.size(), sizeof buffer);
            const ssize_t n = read(line.Master(), buffer, want); // the far end does not block
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
            return got.size() >= count;
        },
        limitMs);
    return got;
}
