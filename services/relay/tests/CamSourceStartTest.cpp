// A camera source whose thread cannot be made: the manager in this process,
// a client on a local socket pair, and a process limit that refuses every
// further thread once the client is waiting for its source.
#include "CConnection.h"
#include "CConnectionManager.h"
#include "RelayHarness.h"
#include "StreamSenders.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Runs in a process of its own and ends it: 0 when the client was closed
// without a byte and the source that never ran has left the table.
[[noreturn]] void clientOfASourceWithoutAThread()
{
    const auto fail = [](const char* why) {
        std::fprintf(stderr, "%s\n", why);
        std::fflush(stderr);
        ::_exit(1);
    };
    // A user of its own, so that the process limit counts this process's
    // threads alone (a root process is never limited).
    const uid_t user = 1500000000u + static_cast<uid_t>(::getpid() % 100000);
    if (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
        fail("cannot take a user of its own");
    mrv::relay::CConnectionManager manager;
    if (manager.Start() != 0)
        fail("no manager thread");
    mrv::relay::StreamSenders::Instance();
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        fail("no socket pair");
    const short slot = manager.NewClientConnection();
    mrv::relay::CConnection* client = manager.ClientConnection(slot);
    if (!client)
        fail("no client slot");
    client->SetSocket(pair[0]);
    if (client->Start() != 0)
        fail("no client thread");
    // From here on no thread can be made (the limit holds at creation only):
    // the source's is the first asked for.
    const rlimit limit{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0)
        fail("cannot limit the threads");
    mrv::testpeers::sendAll(pair[1], relaytest::streamRequest("rtsp://127.0.0.1:9/never"));
    std::string reply;
    relaytest::readUntil(pair[1], reply, [](const std::string&) { return false; }, 120000);
    if (!reply.empty())
        fail("the client got bytes");
    // A source left in the table keeps the manager's Stop waiting for ever.
    if (!relaytest::waitFor([&] { return manager.CamSourceCount() == 0; }, 30000))
        fail("the source that never ran is still in the table");
    ::_exit(0);
}

} // namespace

TEST(CamSourceStart, AClientWhoseSourceCannotStartIsClosedAndTheSourceForgotten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the process a user of its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(clientOfASourceWithoutAThread(), ::testing::ExitedWithCode(0), "");
}
