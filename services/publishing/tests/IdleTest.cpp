// Silent connections end, sooner without a file mark than with one; wrong
// passwords slow down their own source. The channel server runs in this
// process with short limits.
#include "ChannelServer.h"
#include "Commands.h"
#include "ServiceContext.h"
#include "ServiceTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>

#include <future>

using namespace mrv::lindqvar;
using namespace mrv::lindqvar::test;

namespace {

// A channel server in this process, on the database of a private
// installation folder.
class InProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(context.openDatabase(home.database()));
    }
    Home home;
    ServiceContext context; // made after the folder: it reads its config.ini
};
class Idle : public InProcess {};
class SourceDelay : public InProcess {};

TEST_F(Idle, SilentConnectionsEndAndMarkedOnesLastLonger)
{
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

// One request from the source address `from` on a connection of its own:
// the reply bytes (as many as `replySize`, fewer when the connection ends).
QByteArray exchange(const char* from, quint16 port, const QByteArray& bytes, qsizetype replySize)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    timeval tv{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0);
    QByteArray out;
    char buf[256];
    while (out.size() < replySize) {
        const ssize_t n = ::recv(fd, buf, std::min<size_t>(sizeof buf, static_cast<size_t>(replySize - out.size())), 0);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    ::close(fd);
    return out;
}

TEST_F(SourceDelay, WrongPasswordsSlowDownTheirSourceOnly)
{
    ChannelServer::Limits limits;
    limits.freeFailures = 2;
    limits.firstDelayMs = 10000;
    limits.maxDelayMs = 10000;
    ChannelServer server(context, limits);
    ASSERT_TRUE(server.listen(0));
    const quint16 port = server.port();
    const QByteArray refused = int32Bytes(ChannelServer::kRefusedCode) + QByteArray(6, '\0');
    const QByteArray answered = int32Bytes(1) + int32Bytes(4) + int32Bytes(0);
    const QByteArray wrong = request(1, "select 1", "guess"), right = request(1, "select 1");
    auto run = [&](const char* from, const QByteArray& bytes, qsizetype size) {
        auto reply = std::async(std::launch::async, [=] { return exchange(from, port, bytes, size); });
        EXPECT_TRUE(spinUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        return reply.get();
    };

    // Two wrong passwords cost nothing; the third makes the source wait.
    EXPECT_EQ(run("127.0.0.1", wrong, 10), refused);
    EXPECT_EQ(run("127.0.0.1", wrong, 10), refused);
    QElapsedTimer sinceFailure; // starts before the failure the delay follows
    sinceFailure.start();
    EXPECT_EQ(run("127.0.0.1", wrong, 10), refused);

    // Even the right password waits out the delay, while another source is
    // answered at once.
    auto held = std::async(std::launch::async, [&] { return exchange("127.0.0.1", port, right, 12); });
    EXPECT_EQ(run("127.0.0.2", right, 12), answered);
    EXPECT_NE(held.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    ASSERT_TRUE(spinUntil([&] { return held.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    EXPECT_EQ(held.get(), answered);
    EXPECT_GE(sinceFailure.elapsed(), 10000);
    // The right password forgot the failures.
    EXPECT_EQ(run("127.0.0.1", wrong, 10), refused);
    EXPECT_EQ(run("127.0.0.1", right, 12), answered);
}

} // namespace
