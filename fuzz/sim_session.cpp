// The simulator's session path without a socket: the bytes go to Session::receive in reads the
// first byte chooses, on a line whose dialect the second byte forces (0: chosen per line, by the
// alignment query and the tools' own commands, as on a real line; 1: native; 2: classic). What
// the session writes goes to a socket pair and is read back, as a peer would.
#include "FuzzTarget.h"
#include "SimRig.h"
#include "reply_plan.h"
#include "session.h"
#include "trace.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mountsim;

namespace {

void Drain(int fd) {
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    std::optional<Dialect> forced;
    if (data[1] % 3 != 0)
        forced = data[1] % 3 == 1 ? Dialect::Native : Dialect::Classic;
    fuzz::StillClock clock;
    fuzz::MemoryStore store;
    Controller controller(clock, store);
    ReplyPlan plan(FaultOptions{}, 1);
    Trace trace("");
    {
        Session session(ends[0], LineKind::Tcp, "", controller, plan, trace, forced);
        for (const std::string_view piece :
             fuzz::Pieces(fuzz::Bytes(data + 2, size - 2), data[0])) {
            if (session.receive(piece) != Session::State::Open)
                break;
            fuzz::Check(session.writeDue() == Session::State::Open,
                        "the session writes what is due to a peer that reads", piece);
            Drain(ends[1]);
            fuzz::Check(forced.value_or(session.dialect()) == session.dialect(),
                        "a forced dialect holds whatever the line sends", piece);
        }
    }
    ::close(ends[0]);
    ::close(ends[1]);
    return 0;
}
