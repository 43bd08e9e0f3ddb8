// Silent connections end, sooner without a file mark than with one; wrong
// passwords slow down their own source. The channel server runs in this
// process with short limits.
#include "ChannelServer.h"
#include "Commands.h"
#include "ServiceContext.h"
#include "ServiceTestSupport.h"
#include "TestPeers.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <poll.h>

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
// Requests with a wrong and with the right password, and their answers.
class SourceDelay : public InProcess {
protected:
    const QByteArray refused = int32Bytes(ChannelServer::kRefusedCode) + QByteArray(6, '\0');
    const QByteArray answered = int32Bytes(1) + int32Bytes(4) + int32Bytes(0);
    const QByteArray wrong = request(1, "select 1", "guess"), right = request(1, "select 1");
};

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
using mrv::testpeers::dialFrom;

QByteArray exchange(const char* from, quint16 port, const QByteArray& bytes, qsizetype replySize)
{
    const int fd = dialFrom(from, port);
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

// Runs `exchange` on a thread of its own while this thread serves.
QByteArray served(const char* from, quint16 port, const QByteArray& bytes, qsizetype replySize)
{
    auto reply = std::async(std::launch::async, [=] { return exchange(from, port, bytes, replySize); });
    EXPECT_TRUE(spinUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 90000));
    return reply.get();
}

// Two failures are free, every further one makes its source wait 10 s.
ChannelServer::Limits slowAfterTwo()
{
    ChannelServer::Limits limits;
    limits.freeFailures = 2;
    limits.firstDelayMs = 10000;
    limits.maxDelayMs = 10000;
    return limits;
}

TEST_F(SourceDelay, WrongPasswordsSlowDownTheirSourceOnly)
{
    ChannelServer server(context, slowAfterTwo());
    ASSERT_TRUE(server.listen(0));
    const quint16 port = server.port();

    // Two wrong passwords cost nothing; the third makes the source wait.
    EXPECT_EQ(served("127.0.0.1", port, wrong, 10), refused);
    EXPECT_EQ(served("127.0.0.1", port, wrong, 10), refused);
    QElapsedTimer sinceFailure; // starts before the failure the delay follows
    sinceFailure.start();
    EXPECT_EQ(served("127.0.0.1", port, wrong, 10), refused);

    // Even the right password waits out the delay, while another source is
    // answered at once.
    auto held = std::async(std::launch::async, [&] { return exchange("127.0.0.1", port, right, 12); });
    EXPECT_EQ(served("127.0.0.2", port, right, 12), answered);
    EXPECT_NE(held.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    ASSERT_TRUE(spinUntil([&] { return held.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    EXPECT_EQ(held.get(), answered);
    EXPECT_GE(sinceFailure.elapsed(), 10000);
    // The right password forgot the failures.
    EXPECT_EQ(served("127.0.0.1", port, wrong, 10), refused);
    EXPECT_EQ(served("127.0.0.1", port, right, 12), answered);
}

// Wrong passwords from ever new addresses (127.x.y.z, one guess each) used
// to pass the delay of each address unslowed, and later one of each ever
// new network. The networks that never showed the password share a budget:
// once it is spent, an address of any of them is refused at once, unlooked
// at, be its password right, while a client that passed before goes on at
// once, and so does another address of its network, which has a reserve of
// its own.
TEST_F(SourceDelay, GuessesOfManyAddressesShareABudget)
{
    ChannelServer::Limits limits;
    limits.globalGuesses = 2; // two guesses
    limits.globalGuessesPerSecond = 0.01; // far beyond the longest wait
    ChannelServer server(context, limits);
    ASSERT_TRUE(server.listen(0));
    const quint16 port = server.port();
    EXPECT_EQ(served("127.0.0.1", port, right, 12), answered);
    EXPECT_EQ(served("127.1.0.1", port, wrong, 10), refused);
    EXPECT_EQ(served("127.1.0.2", port, wrong, 10), refused);
    EXPECT_EQ(served("127.1.0.3", port, right, 10), refused);
    EXPECT_EQ(served("127.0.0.1", port, right, 12), answered);
    EXPECT_EQ(served("127.0.0.9", port, right, 12), answered);
    EXPECT_EQ(served("127.2.0.1", port, right, 10), refused);
}

// Every refused request wrote a line: a host without the password wrote
// megabytes of them a minute. A burst now writes its first line and, once
// it is over (or the channel closes), one with its count.
TEST_F(SourceDelay, RefusedRequestsAreLoggedAsBursts)
{
    ChannelServer::Limits limits;
    limits.globalGuesses = 1000; // every guess is looked at
    ChannelServer server(context, limits);
    ASSERT_TRUE(server.listen(0));
    constexpr int kGuesses = 30;
    for (int i = 1; i <= kGuesses; ++i)
        ASSERT_EQ(served(("127.1." + std::to_string(i) + ".1").c_str(), server.port(), wrong, 10), refused) << i;
    server.closeAll();
    QFile file(home.path(QStringLiteral("log/pub%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    EXPECT_EQ(log.count("Channel: request refused from 127.1.1.1 (command 1, wrong password)"), 1) << log.toStdString();
    EXPECT_EQ(log.count("request refused from"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QByteArray("Channel: ") + QByteArray::number(kGuesses) + " requests refused in ")) << log.toStdString();
}

class Bounds : public InProcess {};

TEST_F(Bounds, AHeaderIsJudgedBeforeItsPayloadIsRead)
{
    ChannelServer server(context);
    ASSERT_TRUE(server.listen(0));
    const QByteArray refused = int32Bytes(ChannelServer::kRefusedCode) + QByteArray(6, '\0');
    // Headers alone: no payload byte follows, yet each is refused at once
    // (before, the server waited for 2 GiB, or for the payload of a wrong
    // password, before it looked at anything).
    struct Case {
        const char* what;
        QByteArray password;
        qint32 length;
    };
    const Case cases[] = {
        {"over-long, right password", kPassword, 0x7fffffff},
        {"over-long, wrong password", "guess", 0x7fffffff},
        {"wrong password, payload not sent", "guess", 200000},
    };
    for (const auto& c : cases) {
        const QByteArray header = c.password.leftJustified(16, '\0', true) + le32(1) + le32(c.length);
        EXPECT_EQ(served("127.0.0.1", server.port(), header, 10), refused) << c.what;
    }
}

TEST_F(Bounds, AFloodFromOneSourceDoesNotLockOthersOut)
{
    ChannelServer::Limits limits;
    limits.maxConnections = 16;
    limits.maxPerSource = 8;
    ChannelServer server(context, limits);
    ASSERT_TRUE(server.listen(0));
    // Silent connections from 127.0.0.2, twice the channel's whole capacity.
    std::vector<int> flood;
    for (int i = 0; i < 2 * limits.maxConnections; ++i)
        flood.push_back(dialFrom("127.0.0.2", server.port()));
    // Alone, its network takes every place of connections not yet served.
    ASSERT_TRUE(spinUntil([&] { return server.connectionCount() == limits.maxConnections - limits.maxConnections / 4; }, 30000));
    const QByteArray answered = int32Bytes(1) + int32Bytes(4) + int32Bytes(0);
    EXPECT_EQ(served("127.0.0.1", server.port(), request(1, "select 1"), 12), answered);
    for (int fd : flood)
        ::close(fd);
}

// Connections that logged in, each from an address never seen before, all
// of one network: each address held one, so every newcomer took the place
// of the newest connection, at once that of a client of another network.
// Connections now count by their network: the newcomers' network holds its
// share, and the client keeps its place.
TEST_F(Bounds, EverNewAddressesOfOneNetworkShareItsPlaces)
{
    ChannelServer::Limits limits;
    limits.maxConnections = 16;
    limits.maxPerSource = 8;
    ChannelServer server(context, limits);
    ASSERT_TRUE(server.listen(0));
    // Asks the version on `fd` (on a thread of its own while this one
    // serves): whether the whole answer came.
    const auto asked = [&](int fd) {
        auto answer = std::async(std::launch::async, [fd] {
            timeval tv{30, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            const QByteArray ask = request(10, "MAJOR");
            if (::send(fd, ask.constData(), static_cast<size_t>(ask.size()), MSG_NOSIGNAL) != ask.size())
                return false;
            QByteArray got;
            char buf[256];
            while (got.size() < 8 || got.size() < 8 + qFromLittleEndian<qint32>(got.constData() + 4)) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    return false;
                got.append(buf, n);
            }
            return true;
        });
        EXPECT_TRUE(spinUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        return answer.get();
    };
    std::vector<int> fds;
    const auto newcomers = [&](int from, int to) {
        for (int i = from; i <= to; ++i) {
            fds.push_back(dialFrom(("127.1.0." + std::to_string(i)).c_str(), server.port()));
            asked(fds.back());
        }
    };
    newcomers(1, limits.maxConnections);
    const int client = dialFrom("127.0.0.1", server.port());
    fds.push_back(client);
    ASSERT_TRUE(asked(client));
    newcomers(limits.maxConnections + 1, limits.maxConnections + 8);
    EXPECT_TRUE(asked(client)) << "the client lost its place to a newcomer";
    for (const int fd : fds)
        ::close(fd);
}

TEST_F(Bounds, SlowRequestsAndUnreadRepliesEndTheirConnection)
{
    ChannelServer::Limits limits;
    limits.idleMs = 3600000; // silence alone ends nothing here
    limits.requestMs = 200;
    limits.sendMs = 200;
    limits.checkIntervalMs = 50;
    ChannelServer server(context, limits);
    ASSERT_TRUE(server.listen(0));

    // Half a header, then nothing: the request never completes.
    const auto readable = [](int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    };
    const int slow = dialFrom("127.0.0.1", server.port());
    const QByteArray half = QByteArray(kPassword).leftJustified(10, '\0');
    ::send(slow, half.constData(), static_cast<size_t>(half.size()), 0);
    // Nothing is ever sent to it: readable means the server ended it.
    EXPECT_TRUE(spinUntil([&] { return readable(slow); }, 60000)) << "a request that never completes";
    char byte;
    EXPECT_LE(::recv(slow, &byte, 1, 0), 0);
    ::close(slow);

    // A large reply to a client that never reads it.
    const int deaf = dialFrom("127.0.0.1", server.port(), 4096);
    const QByteArray big = request(0, "with recursive r(i) as (select 1 union all select i + 1 from r where i < 3000) "
                                      "select printf('%01000d', i) from r");
    ::send(deaf, big.constData(), static_cast<size_t>(big.size()), 0);
    ASSERT_TRUE(spinUntil([&] { return readable(deaf); }, 60000)) << "the reply has begun";
    EXPECT_TRUE(spinUntil([&] { return server.connectionCount() == 0; }, 60000)) << "a reply that is never read";
    ::close(deaf);
}

// A client that knows the channel password still may not guess directory or
// offline passwords at full speed: refused logins slow down the logins of
// their source, and only those.
TEST_F(SourceDelay, RefusedLoginsSlowDownTheLoginsOfTheirSource)
{
    ChannelServer server(context, slowAfterTwo());
    ASSERT_TRUE(server.listen(0));
    const quint16 port = server.port();
    const QByteArray refusedLogin = mrv::brennix::modCodec::Encode("-1");
    const QByteArray loginReply = int32Bytes(30) + int32Bytes(refusedLogin.size()) + refusedLogin;
    const QByteArray query = int32Bytes(1) + int32Bytes(4) + int32Bytes(0);
    const QByteArray guess = request(30, QByteArray("offline") + '\0' + "guess"), select = request(1, "select 1");
    auto run = [&](const char* from, const QByteArray& bytes, qsizetype size) {
        return served(from, port, bytes, size);
    };

    EXPECT_EQ(run("127.0.0.1", guess, loginReply.size()), loginReply);
    EXPECT_EQ(run("127.0.0.1", guess, loginReply.size()), loginReply);
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    EXPECT_EQ(run("127.0.0.1", guess, loginReply.size()), loginReply);

    // The next guess waits; the source's other commands and another source's
    // logins are answered meanwhile.
    auto held = std::async(std::launch::async, [&] { return exchange("127.0.0.1", port, guess, loginReply.size()); });
    EXPECT_EQ(run("127.0.0.1", select, query.size()), query);
    EXPECT_EQ(run("127.0.0.2", guess, loginReply.size()), loginReply);
    EXPECT_NE(held.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    ASSERT_TRUE(spinUntil([&] { return held.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    EXPECT_EQ(held.get(), loginReply);
    EXPECT_GE(sinceFailure.elapsed(), 10000);
}

} // namespace
