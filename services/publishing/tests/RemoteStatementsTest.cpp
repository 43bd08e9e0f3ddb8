// What the statements of an authenticated remote client may do on the
// service (commands 0, 1 and the batch), and what one client's statements
// cannot do to the others: the engine's code addresses stay hidden, nothing
// but the rows of the tables is reached, a statement is bounded in time and
// memory, and it runs while the other clients are served.
#include "LindqvarFixture.h"

#include "channel/StatementBatch.h"
#include "database/C_Rcd.h"
#include "files/C_File.h"
#include "LoopbackFlood.h"

#include <QFile>

#include <poll.h>
#include <sys/resource.h>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

using namespace mrv::lindqvar::test;
using mrv::brennix::C_DBConnection;
using mrv::brennix::C_Rcd;

namespace {

// The status word of a reply and the reason text after it.
struct Answer {
    qint32 status = 0;
    QString reason;
};

Answer answerOf(const QByteArray& data, qsizetype reasonAt = 4)
{
    Answer a;
    a.status = data.size() >= 4 ? qFromLittleEndian<qint32>(data.constData()) : -99;
    a.reason = mrv::brennix::fromAnsi(data.mid(reasonAt));
    return a;
}

Answer query(RawChannel& channel, const QString& sql)
{
    bool ok = false;
    const QByteArray rows = mrv::brennix::modCodec::Decode(channel.call(0, mrv::brennix::toAnsi(sql)), &ok);
    return ok ? answerOf(rows) : Answer{-99, QStringLiteral("<no reply>")};
}

Answer execute(RawChannel& channel, const QString& sql) { return answerOf(channel.call(1, mrv::brennix::toAnsi(sql))); }

// Waits until the service's end of the connection `fd` holds no unread
// bytes (its line of /proc/net/tcp shows an empty receive queue).
bool readByService(int servicePort, int fd)
{
    sockaddr_in mine{};
    socklen_t len = sizeof mine;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &len);
    const QByteArray local = QByteArray::number(servicePort, 16).toUpper().rightJustified(4, '0');
    const QByteArray remote = QByteArray::number(ntohs(mine.sin_port), 16).toUpper().rightJustified(4, '0');
    for (int i = 0; i < 2000; ++i) {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (table.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : table.readAll().split('\n')) {
                const QList<QByteArray> f = line.simplified().split(' ');
                if (f.size() > 4 && f[1].endsWith(':' + local) && f[2].endsWith(':' + remote))
                    if (f[4].split(':').value(1).toLongLong(nullptr, 16) == 0)
                        return true;
            }
        }
        QThread::msleep(5);
    }
    return false;
}

TEST_F(Lindqvar, StatementsReachTheRowsOfTheTablesOnlyAndSayWhyNot)
{
    RawChannel channel(port);
    // The tokenizer's two forms leaked the engine's addresses and made the
    // service call through the client's pointer; the rest reached the
    // engine beyond the rows: each is refused with its reason.
    const struct {
        int command;
        const char* sql;
        const char* reason;
    } refused[] = {
        {0, "select hex(fts3_tokenizer('simple'))", "not allowed: function"},
        {0, "select fts3_tokenizer('simple')", "fts3_tokenizer"},
        {0, "select fts3_tokenizer('evil', x'4141414141414141')", "fts3_tokenizer"},
        {1, "create virtual table t using fts3(a, tokenize=evil)", "virtual table"},
        {1, "create virtual table t using fts3(a)", "virtual table"},
        {0, "select load_extension('/nonexistent/libevil.so')", "load_extension"},
        {0, "select length(replace(hex(randomblob(300000000)),'A','AA'))", "not allowed: function"},
        {0, "select length(replace(printf('%0200000d', 1), '0', '00'))", "too big"},
        {1, "pragma writable_schema=1", "writable_schema"},
        {1, "pragma journal_mode=off", "journal_mode"},
        {1, "pragma user_version=99", "user_version"},
        {1, "create table u (id integer)", "not allowed"},
        {1, "drop table prms", "not allowed"},
        {1, "create trigger tr after insert on prms begin delete from prms; end", "not allowed"},
        {0, "select sqlite_version()", "sqlite_version"},
    };
    for (const auto& c : refused) {
        const Answer a = c.command == 0 ? query(channel, c.sql) : execute(channel, c.sql);
        EXPECT_EQ(a.status, -1) << c.sql;
        EXPECT_TRUE(a.reason.contains(QLatin1String(c.reason))) << c.sql << ": " << a.reason.toStdString();
    }
    // The service is still there, and its file unchanged.
    EXPECT_EQ(decodedText(channel.call(10, "MAJOR")), "7");
    C_Rcd local;
    ASSERT_EQ(local.OpenRcd("select count(*) from sqlite_master where name in ('t', 'u', 'tr')", home.db), 0);
    EXPECT_EQ(local.Values(0).toInt(), 0);
    ASSERT_EQ(local.OpenRcd("pragma user_version", home.db), 0);
    EXPECT_NE(local.Values(0).toInt(), 99);

    // What the suite's programs send goes on working.
    C_DBConnection conn;
    remote(conn);
    C_Rcd rows;
    ASSERT_EQ(rows.OpenRcd("select count(*) as n, max(nm), coalesce(min(val), '') from prms "
                           "where upper(nm) like 'PU%' and substr(nm, 1, 1) = 'P' and length(nm) > 0",
                           conn),
              0);
    EXPECT_EQ(rows["n"].toInt(), 1);
    ASSERT_EQ(rows.OpenRcd("select name from pragma_table_info('prms') order by cid", conn), 0);
    EXPECT_EQ(rows[0].toString().toLower(), "nm");
    EXPECT_EQ(conn.Execute("insert into prms (nm, val) values ('RemoteTest', 'x')"), 0);
    EXPECT_EQ(conn.Execute("update prms set val = replace(val, 'x', 'y') where nm = 'RemoteTest'"), 0);
    EXPECT_EQ(conn.Execute("delete from prms where nm = 'RemoteTest'"), 0);
    conn.beginBatch();
    conn.Execute("insert into prms (nm, val) values ('Batch', '1')");
    conn.Execute("delete from prms where nm = 'Batch'");
    EXPECT_EQ(conn.commitBatch(), 0);
    // A refusal reaches the suite's programs with its reason.
    EXPECT_NE(rows.OpenRcd("select sqlite_version()", conn), 0);
    EXPECT_TRUE(rows.lastError().contains(QLatin1String("sqlite_version"))) << rows.lastError().toStdString();
    EXPECT_NE(conn.Execute("drop table prms"), 0);
    EXPECT_TRUE(conn.lastError().contains(QLatin1String("not allowed"))) << conn.lastError().toStdString();
    conn.beginBatch();
    conn.Execute("insert into prms (nm, val) values ('Batch', '1')");
    conn.Execute("drop table prms");
    EXPECT_NE(conn.commitBatch(), 0);
    EXPECT_TRUE(conn.lastError().contains(QLatin1String("statement 2 of 2")) &&
                conn.lastError().contains(QLatin1String("not allowed")))
        << conn.lastError().toStdString();
}

// A client's "begin immediate" used to leave the worker's connection in a
// write transaction after its reply and after the client had gone: every
// other writer of the file got "database is locked", and the next client's
// inserts went into that transaction. Transaction statements are refused,
// alone and inside a batch, and the file stays free for everyone.
TEST_F(Lindqvar, NoTransactionOfAClientOutlivesItsRequest)
{
    {
        RawChannel attacker(port);
        for (const char* sql : {"begin immediate", "begin exclusive", "savepoint s", "commit", "rollback", "end"}) {
            const Answer a = execute(attacker, sql);
            EXPECT_EQ(a.status, -1) << sql;
            EXPECT_TRUE(a.reason.contains(QLatin1String("transactions"))) << sql << ": " << a.reason.toStdString();
        }
    }
    C_DBConnection conn;
    remote(conn);
    EXPECT_EQ(conn.Execute("insert into prms (nm, val) values ('Other', '1')"), 0);
    conn.beginBatch();
    conn.Execute("insert into prms (nm, val) values ('Batch', '1')");
    conn.Execute("commit");
    conn.Execute("insert into prms (nm, val) values ('Batch', '2')");
    EXPECT_NE(conn.commitBatch(), 0);
    EXPECT_TRUE(conn.lastError().contains(QLatin1String("transactions"))) << conn.lastError().toStdString();

    // Another program writes at once, and sees the other client's row and
    // none of the refused batch.
    QSqlQuery noWait(home.db.ADODBConnection()->database());
    ASSERT_TRUE(noWait.exec(QStringLiteral("pragma busy_timeout=0")));
    EXPECT_EQ(home.db.Execute("insert into prms (nm, val) values ('Local', '1')"), 0) << home.db.lastError().toStdString();
    C_Rcd rows;
    ASSERT_EQ(rows.OpenRcd("select count(*) from prms where nm in ('Other', 'Local')", home.db), 0);
    EXPECT_EQ(rows.Values(0).toInt(), 2);
    ASSERT_EQ(rows.OpenRcd("select count(*) from prms where nm = 'Batch'", home.db), 0);
    EXPECT_EQ(rows.Values(0).toInt(), 0);
}

// A statement that would run for minutes neither holds up another client
// nor runs past its bound: the other client is answered first, and the
// long one is stopped with its reason.
TEST_F(Lindqvar, ALongStatementNeitherStallsOtherClientsNorRunsUnbounded)
{
    const int slow = dial();
    timeval wait{60, 0};
    ::setsockopt(slow, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const QByteArray endless = request(
        0, "with recursive c(x) as (select 1 union all select x+1 from c where x<5000000000) select count(*) from c");
    ASSERT_EQ(::send(slow, endless.constData(), endless.size(), 0), endless.size());
    // The service has taken the request before the other client comes.
    ASSERT_TRUE(readByService(port, slow));

    RawChannel other(port);
    EXPECT_EQ(decodedText(other.call(10, "MAJOR")), "7");
    EXPECT_EQ(query(other, "select count(*) from prms").status, 1 + (1 << 16)); // one field, one value
    // Only now does the long one end, refused.
    const QByteArray header = receive(slow, 8);
    ASSERT_EQ(header.size(), 8) << "no reply to the long statement";
    EXPECT_EQ(qFromLittleEndian<qint32>(header.constData()), 0);
    const QByteArray body = receive(slow, qFromLittleEndian<qint32>(header.constData() + 4));
    bool ok = false;
    const Answer a = answerOf(mrv::brennix::modCodec::Decode(body, &ok));
    EXPECT_EQ(a.status, -1);
    EXPECT_TRUE(a.reason.contains(QLatin1String("ran longer than"))) << a.reason.toStdString();
    ::close(slow);
}

// 64 connections of statements that run for seconds, from one, eight or 64
// addresses, used to hold every worker until their time bound: a client of
// another address waited for it, and the attackers' statements were
// answered (stopped at their bound) before its select. Now a long statement
// makes way for the client that waits, and runs again afterwards: no
// attacker is answered while the client's select waits.
TEST_F(Lindqvar, LongStatementsOfManyAddressesKeepNoClientWaiting)
{
    const QByteArray endless = request(
        0, "with recursive c(x) as (select 1 union all select x+1 from c where x<5000000000) select count(*) from c");
    // One round: 64 attackers from `addresses` addresses, then the client's
    // select. `waitedFor` gets what each attacker answered while the client
    // waited (empty when none was).
    const auto round = [&](int addresses, std::string& waitedFor) {
        std::vector<int> attackers;
        const auto closeAll = [&] {
            for (const int fd : attackers)
                ::close(fd);
        };
        for (int a = 1; a <= addresses; ++a)
            for (int i = 0; i < 64 / addresses; ++i) {
                const int fd = mrv::testpeers::dialFrom(("127.0.0." + std::to_string(a)).c_str(), port);
                ASSERT_GE(fd, 0);
                attackers.push_back(fd);
                ASSERT_EQ(::send(fd, endless.constData(), endless.size(), MSG_NOSIGNAL), endless.size());
            }
        // The service has taken every request before the client comes.
        for (const int fd : attackers)
            ASSERT_TRUE(readByService(port, fd));

        const int client = mrv::testpeers::dialFrom("127.0.0.100", port);
        ASSERT_GE(client, 0);
        timeval wait{120, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        // On a loaded machine the setting up may outlast a statement's time
        // bound, and the attackers stopped at it are answered before the
        // client comes: only those answered while the client waits count.
        const auto answeredNow = [&] {
            std::vector<bool> answered;
            for (const int fd : attackers) {
                pollfd p{fd, POLLIN, 0};
                answered.push_back(::poll(&p, 1, 0) > 0);
            }
            return answered;
        };
        const std::vector<bool> before = answeredNow();
        const QByteArray select = request(0, "select count(*) from prms");
        ASSERT_EQ(::send(client, select.constData(), select.size(), MSG_NOSIGNAL), select.size());
        const QByteArray header = receive(client, 8);
        ASSERT_EQ(header.size(), 8) << "no answer to the client's select";
        const std::vector<bool> nowAnswered = answeredNow();
        for (size_t i = 0; i < nowAnswered.size(); ++i)
            if (nowAnswered[i] && !before[i]) {
                const QByteArray h = receive(attackers[i], 8);
                bool decoded = false;
                const Answer r = h.size() == 8 ? answerOf(mrv::brennix::modCodec::Decode(
                                                     receive(attackers[i], qFromLittleEndian<qint32>(h.constData() + 4)),
                                                     &decoded))
                                               : Answer{-99, QStringLiteral("<closed>")};
                waitedFor += "\n  " + std::to_string(r.status) + " " + r.reason.toStdString();
            }
        bool ok = false;
        const Answer a = answerOf(
            mrv::brennix::modCodec::Decode(receive(client, qFromLittleEndian<qint32>(header.constData() + 4)), &ok));
        EXPECT_EQ(a.status, 1 + (1 << 16)) << a.reason.toStdString(); // one field, one value
        ::close(client);
        closeAll();
        // The service is free again once they have gone.
        RawChannel after(port);
        EXPECT_EQ(query(after, "select count(*) from prms").status, 1 + (1 << 16));
    };
    for (const int addresses : {1, 8, 64}) {
        SCOPED_TRACE(addresses);
        std::string waitedFor;
        round(addresses, waitedFor);
        ASSERT_FALSE(HasFatalFailure());
        // A statement's bound restarts with each statement and may by chance
        // fall within the client's short wait on a loaded machine; a service
        // that lets the client wait for a bound answers an attacker first
        // every time, so the round is tried once more.
        if (!waitedFor.empty()) {
            waitedFor.clear();
            round(addresses, waitedFor);
            ASSERT_FALSE(HasFatalFailure());
        }
        EXPECT_EQ(waitedFor, "") << "attackers' statements answered while the client's select waited";
    }
}

// Batches that only read used to take the file's write lock before their
// first statement: eight connections each sending one long select in a
// batch kept it back to back, and every other writer got "database is
// locked". Now a batch that writes nothing takes no write lock, and a client's
// insert beside them is committed.
TEST_F(Lindqvar, BatchesThatOnlyReadKeepNoWriterOut)
{
    const QByteArray longRead =
        request(mrv::brennix::StatementBatch::kCommand,
                mrv::brennix::StatementBatch::encode(
                    {"with recursive c(x) as (select 1 union all select x+1 from c where x<5000000000) "
                     "select count(*) from c"}));
    std::vector<int> readers;
    for (int a = 2; a <= 9; ++a) {
        const int fd = mrv::testpeers::dialFrom(("127.0.0." + std::to_string(a)).c_str(), port);
        ASSERT_GE(fd, 0);
        readers.push_back(fd);
        ASSERT_EQ(::send(fd, longRead.constData(), longRead.size(), MSG_NOSIGNAL), longRead.size());
    }
    for (const int fd : readers)
        ASSERT_TRUE(readByService(port, fd));

    RawChannel writer(port);
    const Answer a = execute(writer, "insert into prms (nm, val) values ('Writer', '1')");
    EXPECT_EQ(a.status, 0) << a.reason.toStdString();
    // A program of its own writes at once too.
    QSqlQuery noWait(home.db.ADODBConnection()->database());
    ASSERT_TRUE(noWait.exec(QStringLiteral("pragma busy_timeout=0")));
    EXPECT_EQ(home.db.Execute("insert into prms (nm, val) values ('Local', '1')"), 0) << home.db.lastError().toStdString();
    for (const int fd : readers)
        ::close(fd);
}

// Long statements that write used to hold the file's write lock back to
// back: eight connections each inserting the count of an endless select
// kept every other program's writer out until its busy time (10 s) ran
// out with "database is locked". Now a statement holds the lock for a
// bounded time, and after a long hold the others' writers have it first.
TEST_F(Lindqvar, LongStatementsThatWriteKeepNoOtherWriterOut)
{
    const QByteArray longWrite =
        "insert or replace into prms (nm, val) select 'Flood', count(*) from "
        "(with recursive c(x) as (select 1 union all select x+1 from c where x<5000000000) select x from c)";
    const struct {
        const char* what;
        QByteArray request;
    } cases[] = {
        {"command 1", request(1, longWrite)},
        {"a batch", request(mrv::brennix::StatementBatch::kCommand, mrv::brennix::StatementBatch::encode({QString::fromLatin1(longWrite)}))},
    };
    for (const auto& c : cases) {
        std::vector<int> writers;
        for (int a = 2; a <= 9; ++a) {
            const int fd = mrv::testpeers::dialFrom(("127.0.0." + std::to_string(a)).c_str(), port);
            ASSERT_GE(fd, 0);
            writers.push_back(fd);
            ASSERT_EQ(::send(fd, c.request.constData(), c.request.size(), MSG_NOSIGNAL), c.request.size()) << c.what;
        }
        // Once one of them holds the lock, as a program that does not wait sees.
        mrv::brennix::SqlConnection probe;
        ASSERT_TRUE(probe.open(home.database()));
        QSqlQuery noWait(probe.database());
        ASSERT_TRUE(noWait.exec(QStringLiteral("pragma busy_timeout=0")));
        bool held = false;
        for (QDeadlineTimer deadline(30000); !held && !deadline.hasExpired(); QThread::msleep(10)) {
            held = !noWait.exec(QStringLiteral("begin immediate"));
            if (!held)
                noWait.exec(QStringLiteral("rollback"));
        }
        ASSERT_TRUE(held) << c.what;
        // A program of its own, waiting its usual busy time.
        EXPECT_EQ(home.db.Execute("insert or replace into prms (nm, val) values ('Local', '1')"), 0)
            << c.what << ": " << home.db.lastError().toStdString();
        for (const int fd : writers)
            ::close(fd);
    }
}

// Command 7 reads at most the service's cap at once, however many bytes are
// asked for; the client library asks for the rest, part by part.
TEST_F(Lindqvar, LargeReadsComeInPartsOfBoundedSize)
{
    const QString path = home.recordings() + QStringLiteral("/big.log");
    QFile big(path);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    QByteArray content;
    for (int i = 0; content.size() < 20 * 1024 * 1024; ++i)
        content += QByteArray::number(i) + '\n';
    ASSERT_EQ(big.write(content), content.size());
    big.close();

    RawChannel channel(port);
    const QByteArray opened = channel.call(2, mrv::brennix::toAnsi(path) + QByteArray("\0\1", 2));
    ASSERT_EQ(opened, le32(0));
    const QByteArray reply = channel.call(7, le16(0) + le32(0x7fffffff) + le32(1));
    ASSERT_GE(reply.size(), 4);
    const qint32 n = qFromLittleEndian<qint32>(reply.constData());
    EXPECT_EQ(n, 8 * 1024 * 1024);
    EXPECT_EQ(reply.size(), 4 + n);
    EXPECT_EQ(reply.mid(4), content.left(n));
    EXPECT_EQ(channel.call(3, le16(0)), le32(0));

    // The library's reader gets the whole file all the same.
    mrv::brennix::C_File file;
    file.setRemote(true);
    file.setRemoteHost(QStringLiteral("127.0.0.1"));
    file.setRemotePort(port);
    file.setRemotePassword(kPassword);
    ASSERT_GE(file.FileOpen(path.toStdString(), 1), 0);
    QByteArray all(content.size(), '\0');
    EXPECT_EQ(file.FileGetAt(1, all), content.size());
    EXPECT_EQ(all, content);
    file.FileClose();
}

// Silent connections of eight addresses (256 each, the share of one
// address) used to fill the 2000 slots, so that a ninth address was turned
// away. Now they make room for a new client, a connection whose password
// passed keeps its slot, and each silent one ends a few seconds after it
// came.
TEST_F(Lindqvar, AFloodOfSilentConnectionsLocksNoClientOut)
{
    const int keeper = dial();
    const QByteArray ask = request(10, "MAJOR");
    auto asked = [&](int fd) {
        timeval wait{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (::send(fd, ask.constData(), ask.size(), 0) != ask.size())
            return QString();
        const QByteArray header = receive(fd, 8);
        return header.size() == 8 ? decodedText(receive(fd, qFromLittleEndian<qint32>(header.constData() + 4)))
                                  : QString();
    };
    ASSERT_EQ(asked(keeper), "7");
    // The client that logged in goes on asking while the flood comes, as a
    // client in use does (a silent one would end after its idle time).
    std::atomic<bool> flooding{true};
    std::atomic<int> keeperFailures{0};
    std::thread busy([&] {
        while (flooding) {
            if (asked(keeper) != "7")
                ++keeperFailures;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    std::unique_ptr<mrv::testpeers::LoopbackFlood> flood;
    int ninth = -1;
    QString ninthAnswer;
    {
        flood = std::make_unique<mrv::testpeers::LoopbackFlood>(8, 256, port);
        ninth = mrv::testpeers::dialFrom("127.0.0.9", port);
        if (ninth >= 0)
            ninthAnswer = asked(ninth);
    }
    flooding = false;
    busy.join();
    ASSERT_GE(flood->size(), 2000u);
    EXPECT_EQ(ninthAnswer, "7") << "a client of a ninth address is served";
    EXPECT_EQ(keeperFailures, 0) << "a connection that logged in keeps its slot";
    EXPECT_TRUE(flood->allClosedWithin(120000));
    ::close(ninth);
    ::close(keeper);
}

// Connections that logged in with the channel password, which every client
// has, from eight networks (256 each, the share of one network) used to
// hold every slot for good, so that a ninth network was turned away. Now a
// new network's connection takes the place of the oldest of the network
// holding the most.
TEST_F(Lindqvar, ConnectionsThatLoggedInLeaveRoomForAnotherAddress)
{
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &files);
    const QByteArray ask = request(10, "MAJOR");
    auto asked = [&](int fd) {
        timeval wait{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (::send(fd, ask.constData(), ask.size(), MSG_NOSIGNAL) != ask.size())
            return QString();
        const QByteArray header = receive(fd, 8);
        return header.size() == 8 ? decodedText(receive(fd, qFromLittleEndian<qint32>(header.constData() + 4)))
                                  : QString();
    };
    std::vector<int> flood;
    int served = 0;
    for (int a = 1; a <= 8; ++a)
        for (int i = 0; i < 256; ++i)
            if (const int fd = mrv::testpeers::dialFrom(("127.0." + std::to_string(a) + ".1").c_str(), port); fd >= 0) {
                flood.push_back(fd);
                served += asked(fd) == "7" ? 1 : 0;
            }
    ASSERT_GE(served, 1900) << "the flood logged in";
    const int ninth = mrv::testpeers::dialFrom("127.0.9.1", port);
    ASSERT_GE(ninth, 0);
    EXPECT_EQ(asked(ninth), "7") << "a client of a ninth network is served";
    ::close(ninth);
    for (const int fd : flood)
        ::close(fd);
}

// Every 0.2 s 64 connections from networks never seen before, each with a
// statement that runs for seconds: a client of a network that logged in
// before got its count of about 0.6 s answered by none of them, each
// newcomer's network having used the workers less than the client's. Now
// the connections of a network that passed the password before go first,
// and their statements make way for no newcomer: the count is answered.
TEST_F(Lindqvar, AClientOfANetworkSeenBeforeIsServedAmongEverNewNetworks)
{
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &files);
    const char* client = "127.0.0.100";
    const auto asked = [&](const QString& sql) {
        const int fd = mrv::testpeers::dialFrom(client, port);
        timeval wait{120, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const QByteArray ask = request(0, mrv::brennix::toAnsi(sql));
        Answer a{-99, QStringLiteral("<no reply>")};
        if (fd >= 0 && ::send(fd, ask.constData(), ask.size(), MSG_NOSIGNAL) == ask.size())
            if (const QByteArray header = receive(fd, 8); header.size() == 8) {
                bool ok = false;
                a = answerOf(mrv::brennix::modCodec::Decode(
                    receive(fd, qFromLittleEndian<qint32>(header.constData() + 4)), &ok));
            }
        ::close(fd);
        return a;
    };
    const auto counting = [](long long rows) {
        return QStringLiteral("with recursive c(x) as (select 1 union all select x+1 from c where x<%1) "
                              "select count(*) from c")
            .arg(rows);
    };
    // The client's network logs in, finding as many rows as take about
    // 0.6 s alone.
    long long rows = 100000;
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        const Answer a = asked(counting(rows));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(a.status, 1 + (1 << 16)) << a.reason.toStdString();
        if (took >= 0.1) {
            rows = static_cast<long long>(rows * 0.6 / took);
            break;
        }
        rows *= 4;
    }
    const QByteArray endless = request(
        0, "with recursive c(x) as (select 1 union all select x+1 from c where x<5000000000) select count(*) from c");
    std::mutex m;
    std::condition_variable cv;
    bool over = false;
    bool taken = false; // the service has read ten rounds of the flood
    std::thread flood([&] {
        std::deque<int> fds;
        std::unique_lock lock(m);
        for (int n = 0; !over; n += 64) {
            lock.unlock();
            for (int i = n; i < n + 64; ++i) {
                const std::string from =
                    "127." + std::to_string(1 + i / 256 % 250) + "." + std::to_string(i % 256) + ".1";
                if (const int fd = mrv::testpeers::dialFrom(from.c_str(), port); fd >= 0) {
                    ::send(fd, endless.constData(), endless.size(), MSG_NOSIGNAL);
                    fds.push_back(fd);
                }
            }
            for (; fds.size() > 1500; fds.pop_front())
                ::close(fds.front());
            const bool read = n == 9 * 64 && !fds.empty() && readByService(port, fds.back());
            lock.lock();
            if (read) {
                taken = true;
                cv.notify_all();
            }
            cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return over; });
        }
        for (const int fd : fds)
            ::close(fd);
    });
    {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::minutes(1), [&] { return taken; });
    }
    const Answer a = asked(counting(rows));
    {
        std::lock_guard lock(m);
        over = true;
        cv.notify_all();
    }
    flood.join();
    EXPECT_EQ(a.status, 1 + (1 << 16)) << a.reason.toStdString();
}

} // namespace
