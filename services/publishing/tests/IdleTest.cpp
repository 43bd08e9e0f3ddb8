// Silent connections end, sooner without a file mark than with one; the
// channel server runs in this process with short limits.
#include "ChannelServer.h"
#include "Commands.h"
#include "ServiceContext.h"
#include "ServiceTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <future>

using namespace mrv::lindqvar;
using namespace mrv::lindqvar::test;

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "lindqvar_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the event loop until `done` or `ms` pass; false on time-out.
template <typename F>
bool spinUntil(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(Idle, SilentConnectionsEndAndMarkedOnesLastLonger)
{
    app();
    Home home;
    ServiceContext context;
    ASSERT_TRUE(context.openDatabase(home.database()));
    ChannelServer::Limits limits;
    limits.idleMs = 300;
    limits.markedIdleMs = 3000;
    limits.checkIntervalMs = 50;
    ChannelServer server(context, limits);
    ASSERT_TRUE(server.listen(0));

    // A connection that opens a file carries its mark; a plain one does not.
    RawChannel marked(server.port()), plain(server.port());
    const QString file = home.recordings() + QStringLiteral("/a.dat");
    // Each clock starts before the connection's last request, so the
    // server's idle time can only be shorter than what the test measures.
    QElapsedTimer sinceMarked;
    sinceMarked.start();
    auto opened = std::async(std::launch::async, [&] { return marked.call(2, file.toLatin1() + '\0' + '\x03'); });
    ASSERT_TRUE(spinUntil([&] { return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
    EXPECT_EQ(opened.get(), int32Bytes(0));
    QElapsedTimer sincePlain;
    sincePlain.start();
    auto queried = std::async(std::launch::async, [&] { return plain.call(1, "select 1"); });
    ASSERT_TRUE(spinUntil([&] { return queried.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
    EXPECT_EQ(queried.get(), int32Bytes(0));
    EXPECT_EQ(server.connectionCount(), 2);

    ASSERT_TRUE(spinUntil([&] { return server.connectionCount() <= 1; }, 30000));
    EXPECT_GE(sincePlain.elapsed(), 290);
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(context.files().openCount(), 1); // the marked connection and its file remain
    ASSERT_TRUE(spinUntil([&] { return server.connectionCount() == 0; }, 30000));
    EXPECT_GE(sinceMarked.elapsed(), 2990);
    EXPECT_EQ(context.files().openCount(), 0); // closed with its connection
}

} // namespace
