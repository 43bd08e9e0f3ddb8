// The real lindqvar on a loopback port with a private installation folder,
// driven by the suite's channel classes and by raw sockets.
#include "LindqvarFixture.h"

#include "channel/StatementBatch.h"
#include "channel/modCodec.h"
#include "database/C_Rcd.h"
#include "files/C_FileSystem.h"
#include "SlapdPeer.h"
#include "TestPeers.h"

#include "mrv/platform/LocalChannel.h"

#include "AlmPipeListener.h"
#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/Registry.h"

#include <netinet/tcp.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTimeZone>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>
#include <mrv/test/TestPaths.h>

using namespace mrv::brennix;
using namespace mrv::lindqvar::test;

namespace {


// The same select runs through the channel and directly on home.db, and the two results are
// compared cell by cell. The local result is the yardstick, so a change in how the database itself
// renders a value does not break the test as long as both ways agree.
TEST_F(Lindqvar, RemoteQueriesAndStatementsGiveWhatLocalOnesGive)
{
    // Remote statements change rows, not the schema: the table is made here.
    ASSERT_EQ(home.db.Execute("create table t (id integer, nm varchar(50), x double, b blob)"), 0);
    C_DBConnection conn;
    remote(conn);
    // The name is bound rather than written into the text because its quote has to survive the
    // trip. It is read back further down, where it must still be O'Hara.
    Sql ohara("insert into t values (1, ?, 2.5, NULL)");
    ohara << QStringLiteral("O'Hara");
    EXPECT_EQ(conn.Execute(ohara), 0);
    EXPECT_EQ(conn.Execute("insert into t values (2,,0.5, X'00ff')"), 0);    // empty item
    EXPECT_EQ(conn.Execute("insert into t values (3, '', -1, NULL)"), 0);    // empty literal
    EXPECT_EQ(conn.Execute("insert into t values (4, 'Señor', 1e300, NULL)"), 0);
    // A statement that fails in the engine answers -1, and the same connection goes on to serve
    // the queries below, so one bad statement must not end it.
    EXPECT_EQ(conn.Execute("insert into nosuchtable values (1)"), -1);

    C_Rcd remoteRows, localRows;
    ASSERT_EQ(remoteRows.OpenRcd("select * from t order by id", conn), 0);
    ASSERT_EQ(localRows.OpenRcd("select * from t order by id", home.db), 0);
    ASSERT_EQ(remoteRows.RecordCount(), 4);
    ASSERT_EQ(remoteRows.FieldsCount(), 4);
    // Both record sets advance together while only the local one decides when to stop. The check
    // after the loop then notices a remote set that has not reached its end at the same row.
    for (; !localRows.RECEOF(); localRows.MoveNext(), remoteRows.MoveNext())
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(remoteRows.Values(f), localRows.Values(f)) << "field " << f;
    EXPECT_TRUE(remoteRows.RECEOF());

    // Rows 1, 2 and 3 show the three cases side by side: a quote inside a text, an empty item
    // between two commas and an empty literal. The last two both read back as null.
    ASSERT_EQ(remoteRows.OpenRcd("select nm from t where id in (1,2,3) order by id", conn), 0);
    EXPECT_EQ(remoteRows["nm"].toString(), "O'Hara"); // not ONULLHara
    remoteRows.MoveNext();
    EXPECT_TRUE(remoteRows["nm"].isNull());
    remoteRows.MoveNext();
    EXPECT_TRUE(remoteRows["nm"].isNull());

    // A query without rows succeeds but carries no fields either, so FieldsCount() is 0 and a
    // caller can't look up column names on an empty remote result. That differs from the unknown
    // table below, which answers -1.
    ASSERT_EQ(remoteRows.OpenRcd("select * from t where id > 99", conn), 0);
    EXPECT_TRUE(remoteRows.RECEOF());
    EXPECT_EQ(remoteRows.FieldsCount(), 0);
    EXPECT_EQ(remoteRows.OpenRcd("select * from nosuchtable", conn), -1);
}

// A query changes nothing, not even when it fails; no statement opens or
// creates a file besides the database.
TEST_F(Lindqvar, QueriesWriteNothingAndStatementsReachNoOtherFile)
{
    // The table is made locally, then filled with one row through the channel. That single row
    // with id 1 is what the refused queries below could delete, change or add to.
    ASSERT_EQ(home.db.Execute("create table t (id integer)"), 0);
    C_DBConnection conn;
    remote(conn);
    ASSERT_EQ(conn.Execute("insert into t values (1)"), 0);
    // The statements go through OpenRcd(), the query path. Two of them use "returning", so they
    // yield rows like a select while changing the table, and one hides a delete behind a leading
    // select. Looking at the first word or at the presence of rows would not be enough to refuse
    // them all.
    C_Rcd rows;
    for (const char* sql : {"delete from t", "update t set id = 2 returning id", "insert into t values (3) returning id",
                            "select id from t; delete from t", "create table u (id integer)"})
        EXPECT_EQ(rows.OpenRcd(sql, conn), -1) << sql;
    // The row count and value show that none of the refused statements took effect in part: no
    // delete, no id 2, no id 3. The lookup in sqlite_master shows the same for the table u.
    ASSERT_EQ(rows.OpenRcd("select id from t", conn), 0);
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.Values(0).toInt(), 1);
    EXPECT_EQ(rows.OpenRcd("select name from sqlite_master where name = 'u'", conn), 0);
    EXPECT_TRUE(rows.RECEOF());
    rows.CloseRcd();

    // Another SQLite file, named literally or by an expression the engine
    // works out only when the statement runs, is neither made nor read.
    const QString attached = home.path(QStringLiteral("attached.db"));
    const QString copy = home.recordings() + QStringLiteral("/copy.db");
    // This is only the beginning of a path. The statements append 'expr.db' or 'vacuum.db' with
    // ||, so the full name, such as outside-expr.db, exists only once the engine has evaluated the
    // expression and can't be found by reading the statement text.
    const QString outside = home.recordings() + QStringLiteral("/outside-");
    const QString other = home.recordings() + QStringLiteral("/other.db");
    QString error;
    // This database really exists, so an attach of it can't fail merely because there is nothing
    // to open.
    ASSERT_TRUE(SharedDatabase::create(other, &error)) << error.toStdString();
    // The path is cut after five characters and joined again by the engine. For a path starting
    // with /tmp/ the statement reads '/tmp/' || 'rest', and the whole name appears nowhere in it.
    const QString halves = QStringLiteral("'%1' || '%2'").arg(other.left(5), other.mid(5));
    for (const QString& sql : {QStringLiteral("attach '%1' as x").arg(attached),
                               QStringLiteral("attach 'file:%1?mode=rwc' as x").arg(attached),
                               QStringLiteral("attach '%1'||'expr.db' as x").arg(outside),
                               QStringLiteral("attach %1 as x").arg(halves),
                               QStringLiteral("vacuum into '%1'").arg(copy),
                               QStringLiteral("vacuum into '%1'||'vacuum.db'").arg(outside),
                               QStringLiteral("vacuum")})
        EXPECT_EQ(conn.Execute(sql), -1) << sql.toStdString();
    // If one of the attaches had worked in spite of its answer, the schema x would be there and
    // this count would succeed.
    EXPECT_EQ(rows.OpenRcd("select count(*) from x.prms", conn), -1);
    EXPECT_FALSE(QFile::exists(attached));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFile::exists(outside + QStringLiteral("expr.db")));
    EXPECT_FALSE(QFile::exists(outside + QStringLiteral("vacuum.db")));
    // After the row of refusals the connection must still accept an ordinary insert, so refusing a
    // statement leaves the service's database usable.
    EXPECT_EQ(conn.Execute("insert into t values (4)"), 0);
}

TEST_F(Lindqvar, LargeResultsTravelWithTheRowCountAndTooManyRowsFail)
{
    // One transaction spans the table and its 40000 rows, since SQLite would otherwise commit
    // after each insert, which is very slow. It has to be committed before the remote queries,
    // because the service is another process and sees only committed rows.
    ASSERT_TRUE(home.db.ADODBConnection()->database().transaction());
    ASSERT_EQ(home.db.Execute("create table big (a integer, b integer, c varchar(20))"), 0);
    for (int i = 0; i < 40000; ++i) {
        Sql row("insert into big values (?,?,?)");
        row << i << i * 2 << QStringLiteral("row %1").arg(i);
        ASSERT_EQ(home.db.Execute(row), 0);
    }
    ASSERT_TRUE(home.db.ADODBConnection()->database().commit());
    C_DBConnection conn;
    remote(conn);
    C_Rcd rcd;
    // The condition keeps rows 0 to 19999, which is 20000 rows and fits in one answer.
    ASSERT_EQ(rcd.OpenRcd("select a,b,c from big where a < 20000 order by a", conn), 0);
    EXPECT_EQ(rcd.RecordCount(), 20000);
    // The set starts on row 0, so 19999 moves lead to the last row, whose text is "row 19999".
    // This shows that the end of a long answer arrives, not just its count.
    for (int i = 0; i < 19999; ++i)
        rcd.MoveNext();
    EXPECT_EQ(rcd["c"].toString(), "row 19999");
    // Too many rows fail the query as a whole with -1. A caller never has to wonder whether it was
    // handed a shortened result here.
    EXPECT_EQ(rcd.OpenRcd("select a from big", conn), -1); // 40000 rows cannot travel
}

TEST_F(Lindqvar, PasswordIsCheckedOnEveryRequestWithoutCaseAndNeverLogged)
{
    // The first two entries differ only in case and are both accepted. "Secret" is the accepted
    // password less its last character, so a comparison that stops at the shorter text would show
    // up, as would one that lets an empty password through.
    const struct {
        QString password;
        int expected;
    } cases[] = {{"Secret1", 0}, {"SECRET1", 0}, {"Secret", -2}, {"", -2}, {"Wrong-Pass-42", -2}};
    // Each password gets a connection of its own, so an earlier accepted one can't carry over to
    // the next case.
    for (const auto& c : cases) {
        C_DBConnection conn;
        remote(conn, c.password);
        C_Rcd rcd;
        EXPECT_EQ(rcd.OpenRcd("select nm from prms", conn), c.expected) << c.password.toStdString();
        // A query tells a refused password apart from other failures by -2 and the response code
        // 10000. Execute(), below, reports the same refusal as a plain -1.
        if (c.expected == -2) {
            EXPECT_EQ(rcd.ResponseCode(), 10000);
        }
        // The update assigns the value to itself, so even the accepted cases leave the stored
        // password as it is for the cases that follow.
        EXPECT_EQ(conn.Execute("update prms set val=val where nm='PUB'"), c.expected == 0 ? 0 : -1);
    }
    EXPECT_TRUE(logText().contains("wrong password"));
    EXPECT_FALSE(logText().contains("Wrong-Pass-42"));
    // Lowering the log first covers "Secret1", "SECRET1" and "Secret" with one search, so accepted
    // passwords are looked for as well as refused ones.
    EXPECT_FALSE(logText().toLower().contains("secret"));
}

TEST_F(Lindqvar, RequestsInPiecesAreAnsweredAndOverlongOnesRefused)
{
    // A raw socket is used because the test decides where the request is cut. dial() turns on
    // TCP_NODELAY, so small pieces leave at once instead of being gathered by the kernel.
    const int fd = dial();
    const QByteArray req = request(1, "update prms set val='1' where nm='X'");
    // The header is 24 bytes: a 16-byte password, the command and the payload length, four bytes
    // each. The cuts at 5, 24 and 27 fall inside the password, exactly at the end of the header
    // and inside the payload.
    for (const QByteArray& piece : {req.left(5), req.mid(5, 19), req.mid(24, 3), req.mid(27)}) {
        ::send(fd, piece.constData(), piece.size(), 0);
        // The pause lets the service read one piece before the next arrives. Without it the pieces
        // could reach the service as a single read and the test would prove nothing.
        QThread::msleep(30);
    }
    // The reply is 12 bytes: the command 1 repeated, the length 4 and the result 0.
    EXPECT_EQ(receive(fd, 12), le32(1) + le32(4) + le32(0));
    // A payload above 204800 bytes is refused at its header.
    const QByteArray big = QByteArray(kPassword).leftJustified(16, '\0') + le32(0) + le32(204801) + QByteArray(204801, 'x');
    ::send(fd, big.constData(), big.size(), 0);
    // The length sent is 204801, one byte over the limit. The answer is the code 10000 followed by
    // six zero bytes, ten bytes in all.
    EXPECT_EQ(receive(fd, 10), le32(10000) + QByteArray(6, '\0'));
    ::close(fd);

    // Two requests back to back: the connection ends and neither is answered.
    const int fd2 = dial();
    // Both requests go out in one send, so the second is already waiting when the service handles
    // the first.
    const QByteArray two = request(0, "select 1") + request(0, "select 2");
    ::send(fd2, two.constData(), two.size(), 0);
    char byte;
    // A return of 0 means the peer closed the connection. The five-second receive timeout set by
    // dial() would give -1 instead, so silence on an open connection does not pass for a close.
    EXPECT_EQ(::recv(fd2, &byte, 1, 0), 0);
    ::close(fd2);
}

TEST_F(Lindqvar, CommandWithoutAnswerStillGetsAnEmptyReply)
{
    // A client reads a reply header after its request, so a command that yields nothing still has
    // to send one. Without it the client would wait until its timeout.
    const int fd = dial();
    const QByteArray req = request(23, "anything");
    ::send(fd, req.constData(), req.size(), 0);
    // These eight bytes are the whole reply: the command 23 and the length 0. A stray byte after
    // them would shift the next reply, which is why a second request follows on the same socket.
    EXPECT_EQ(receive(fd, 8), le32(23) + le32(0));
    // The connection stays usable.
    const QByteArray next = request(1, "delete from prms where nm='none'");
    ::send(fd, next.constData(), next.size(), 0);
    EXPECT_EQ(receive(fd, 12), le32(1) + le32(4) + le32(0));
    ::close(fd);
}

TEST_F(Lindqvar, ConcurrentClientsAreEachAnsweredCorrectly)
{
    // The threads only count their successes, and the total is checked once they have ended. The
    // counter is atomic because eight threads raise it.
    std::atomic<int> good{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t) {
        clients.emplace_back([this, t, &good] {
            C_DBConnection conn;
            remote(conn);
            for (int i = 0; i < 20; ++i) {
                C_Rcd rcd;
                // Each query carries its own number: i stays below 20, so t * 100 + i never
                // repeats between threads. Thread 3 uses 300 to 319, for example. A reply handed
                // to the wrong client would show a foreign number.
                const int n = t * 100 + i;
                if (rcd.OpenRcd(QStringLiteral("select %1 as n, nm from prms where nm='PUB'").arg(n), conn) == 0 &&
                    rcd["n"].toInt() == n && rcd["nm"].toString() == "PUB")
                    ++good;
            }
        });
    }
    // The threads hold references to the counter and to the fixture, so they must end before the
    // total is read and before the test returns.
    for (auto& c : clients)
        c.join();
    // Eight clients with 20 queries each make 160, so a single failed or swapped answer is enough
    // to fail here.
    EXPECT_EQ(good, 160);
}

TEST_F(Lindqvar, FilesAreServedInsideTheRecordingFoldersOnly)
{
    const QString inside = home.recordings() + QStringLiteral("/cam1.dat");
    // The connection stays open across the calls, because an open file belongs to the connection
    // that opened it. Command 2 takes the path, a zero byte and a mode byte, and answers the slot
    // number in four bytes or -1.
    RawChannel a(port);
    const QByteArray slot0 = le32(0);
    // Mode 3 makes the file, which does not exist yet, and allows both writing and reading, as the
    // calls below do on the one slot. Later commands name the slot in two bytes.
    ASSERT_EQ(a.call(2, inside.toLatin1() + '\0' + '\x03'), slot0);
    EXPECT_EQ(a.call(15, le16(0) + le32(5) + "hello"), le32(0));
    EXPECT_EQ(a.call(4, le16(0)), le32(5));
    EXPECT_EQ(a.call(9, le16(0)), le16(1));                       // at the end after writing
    // Command 7 takes a length and a position counted from 1. From position 2 of "hello" four
    // bytes are left, so the 100 asked for shrink to 4, and that count precedes the bytes.
    // Position 6 is past the end and gives -1.
    EXPECT_EQ(a.call(7, le16(0) + le32(100) + le32(2)), le32(4) + "ello");
    EXPECT_EQ(a.call(7, le16(0) + le32(1) + le32(6)), le32(-1)); // past the end
    // Command 5 moves to position 5, also counted from 1, and command 6 then reads on from there.
    // It asks for 9 bytes and gets the one that is left, the "o".
    EXPECT_EQ(a.call(5, le16(0) + le32(5)), le32(5));
    EXPECT_EQ(a.call(6, le16(0) + le32(9)), le32(1) + "o");

    // Another connection may not use the slot; a second file takes slot 1.
    RawChannel b(port);
    // Slot numbers are shared by the whole service, yet slot 0 was opened by the first connection.
    // The second one is answered as if the slot were not open, although the number is valid.
    EXPECT_EQ(b.call(4, le16(0)), le32(-1));
    QDir(home.root()).mkpath(QStringLiteral("tmp"));
    // Slot 0 is still held by the other connection, so this file gets 1. The tmp folder is made
    // first because opening a file is not expected to create its folder.
    EXPECT_EQ(b.call(2, home.path("tmp").toLatin1() + "/x.txt" + '\0' + '\x02'), le32(1));

    // Paths outside, or leading out, are refused.
    const QString outside = QDir::tempPath() + QStringLiteral("/outside.txt");
    // The link lies inside the recording folder but points out of it. It has to be judged by its
    // target, since its own path looks acceptable.
    QFile::link(QStringLiteral("/etc/hostname"), home.recordings() + QStringLiteral("/link"));
    for (const QString& path : {QStringLiteral("/etc/passwd"), home.recordings() + QStringLiteral("/../x.dat"),
                                home.recordings() + QStringLiteral("/link"), outside})
        EXPECT_EQ(a.call(2, path.toLatin1() + '\0' + '\x01'), le32(-1)) << path.toStdString();
    // The refusal is logged with the path, so an administrator can see what a client asked for.
    EXPECT_TRUE(logText().contains("Command2: refused to open /etc/passwd"));
    EXPECT_FALSE(QFile::exists(outside));

    // Line input.
    QFile lines(home.recordings() + QStringLiteral("/lines.txt"));
    ASSERT_TRUE(lines.open(QIODevice::WriteOnly));
    // The three cases of a line are here: one ended by a line break, an empty one, and a last one
    // with no line break after it. Command 8 returns them without their line ends.
    lines.write("first\r\n\r\nthird");
    lines.close();
    RawChannel c(port);
    // Slots 0 and 1 are in use, so the third open file gets 2.
    ASSERT_EQ(c.call(2, lines.fileName().toLatin1() + '\0' + '\x08'), le32(2));
    EXPECT_EQ(c.call(8, le16(2)), "first");
    EXPECT_EQ(c.call(8, le16(2)), "");
    EXPECT_EQ(c.call(8, le16(2)), "third");

    // A new file takes its name when its writer closes it; one whose
    // connection ends first is removed, whatever was written.
    EXPECT_EQ(a.call(3, le16(0)), le32(0));
    // These four bytes are written but the file is not closed with command 3 before the connection
    // ends. It is therefore unfinished, and nothing of it may remain in tmp.
    EXPECT_EQ(b.call(15, le16(1) + le32(4) + "part"), le32(0));
    b.closeChannel();
    const QDir tmp(home.path("tmp"));
    // The service notices the closed connection in its own time, so the test polls for up to 30
    // seconds. Hidden files are listed too, because an unfinished file carries a name starting
    // with a dot.
    for (QDeadlineTimer gone(30000); !QDir(tmp).entryList(QDir::Files | QDir::Hidden).isEmpty() && !gone.hasExpired();)
        QThread::msleep(20);
    EXPECT_EQ(QDir(tmp).entryList(QDir::Files | QDir::Hidden), QStringList());

    // Closing a connection closes its files: the slot is free again once
    // the service has seen the close.
    ASSERT_EQ(a.call(2, inside.toLatin1() + '\0' + '\x01'), slot0);
    a.closeChannel();
    RawChannel d(port);
    QByteArray opened;
    QDeadlineTimer deadline(30000);
    // The new connection gets slot 0 only after the service has released the old one. Until then
    // it receives another slot, or -1, and tries again until the deadline.
    while ((opened = d.call(2, inside.toLatin1() + '\0' + '\x01')) != slot0 && !deadline.hasExpired()) {
        // The slot comes back in four bytes with the lowest first, and the commands expect it in
        // two. The first two bytes of the answer are therefore the slot as command 3 wants it.
        if (opened != le32(-1))
            d.call(3, opened.left(2)); // another slot: not seen yet, give it back
        QThread::msleep(20);
    }
    EXPECT_EQ(opened, slot0);
    EXPECT_EQ(d.call(3, le16(0)), le32(0));
    // Slot 99 was not opened by this connection, so closing it is an error rather than a silent
    // success.
    EXPECT_EQ(d.call(3, le16(99)), le32(-1));
    // The file is read from disk, past the service. Opening it twice in mode 1 must have left the
    // five bytes written at the start.
    QFile written(inside);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "hello");
}

// The folders come from the installation's config.ini, which no request can
// change: a recording folder written through the channel opens nothing, and
// every file command (open, exists, list, delete) is confined alike.
TEST_F(Lindqvar, ClientsCannotWidenTheFoldersTheyMayUse)
{
    // The two updates below succeed, as the answer 0 shows. What must not follow is that /etc
    // becomes readable: the cases after them ask for files there with the altered table in place.
    RawChannel a(port);
    for (const char* sql : {"update ref set pth='/etc' where cod=-1",
                            "update ref set pth='/etc/' where cod=-1"})
        ASSERT_EQ(a.call(1, sql), le32(0)) << sql;
    // An empty file is enough, since it is only tested for existence and listed. It gives the
    // confined commands one case each that has to succeed, so that refusing everything would not
    // pass.
    QFile inside(home.recordings() + QStringLiteral("/cam1.dsc"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    const QByteArray config = home.path(QStringLiteral("config.ini")).toLatin1();
    // Command 16 answers 0 for a file that exists and -1 for one it refuses. Command 17 takes a
    // folder, a number as text and, where given, an ending, each parted by a zero byte. A refused
    // folder gives an empty reply, while the served one gives the scrambled names, each ended by a
    // zero byte.
    const struct {
        std::int32_t code;
        QByteArray payload;
        QByteArray reply;
    } cases[] = {
        {2, QByteArray("/etc/passwd") + '\0' + '\x01', le32(-1)},
        {16, QByteArray("/etc/passwd") + '\0', le32(-1)},
        {16, inside.fileName().toLatin1() + '\0', le32(0)},
        {17, QByteArray("/etc/") + '\0' + "48" + '\0' + "conf", ""},
        {17, QByteArray("/root/") + '\0' + "16", ""},
        {17, QByteArray("/etc/*") + '\0' + "0", ""},
        {17, home.recordings().toLatin1() + "/" + '\0' + "48" + '\0' + "dsc", modCodec::Encode("cam1.dsc" + QByteArray(1, '\0'))},
        {14, QByteArray("/etc/hostname") + '\0', le32(-1)},
        {16, QByteArray("/etc/x\r\n2026/01/01 00:00:00\tforged") + '\0', le32(-1)},
        // The installation's settings are neither read, written nor deleted.
        {2, config + '\0' + '\x03', le32(-1)},
        {14, config + '\0', le32(-1)},
        {2, config + '\0' + '\x01', le32(-1)},
    };
    // The cases share one connection. None of them opens a file, since the opens are all refused,
    // so no slot has to be given back.
    for (const auto& c : cases)
        EXPECT_EQ(a.call(c.code, c.payload), c.reply) << c.code << " " << c.payload.toStdString();
    // Command 14 was asked to delete config.ini, so its presence is checked on disk besides the
    // answer.
    EXPECT_TRUE(QFile::exists(QString::fromLatin1(config)));
    EXPECT_TRUE(logText().contains("Command16: refused to test /etc/passwd"));
    EXPECT_TRUE(logText().contains("Command17: refused to list /root/"));
    // A client's line break stays in its line.
    EXPECT_FALSE(logText().contains("\r\n2026/01/01"));
    // The line break from the path is written as the visible characters \r\n. If it went in raw, a
    // client could add lines of its own with a made-up time to the log.
    EXPECT_TRUE(logText().contains("/etc/x\\r\\n2026/01/01"));
}

// An installation whose config.ini names the installation folder itself as
// a recording folder: still only its data folders are reached.
class LindqvarHomeAsFolder : public Lindqvar {
protected:
    // The settings have to be in place before the base class starts the service, so
    // Lindqvar::SetUp() comes last. WriteOnly empties the file first, which replaces the folders
    // it named before.
    void SetUp() override
    {
        QFile config(home.path(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[Publishing]\r\nFolder1=%1\r\nFolder2=%2\r\n")
                         .arg(home.root(), home.path(QStringLiteral("recordings")))
                         .toUtf8());
        config.close();
        QDir(home.root()).mkpath(QStringLiteral("recordings"));
        Lindqvar::SetUp();
    }
};

// What a client that knows the channel password must never reach: what the
// services run, load or obey, the settings and their secrets, the database.
// Each is opened for writing and for reading, created anew and deleted; every
// file stays as it was and nothing new appears.
void expectInstallationOutOfReach(const Home& home, int port)
{
    // The folders are created up front, so a refused open can't be explained by a folder that does
    // not exist. The caller must have the service listening on the port already.
    QDir root(home.root());
    for (const char* folder : {"run/services", "scripts", "lib", "bin", "tmp", "log"})
        root.mkpath(QString::fromLatin1(folder));
    // One file stands for each kind: a service entry, a script, a library, a program and settings,
    // some in subfolders and some directly in the installation folder.
    const char* planted[] = {"run/services/mellory.ini", "scripts/alarm.sh", "lib/libmrvenc001.so", "bin/ebberston",
                             "alarm_app", "bufferd.conf", "morvane.vpn"};
    for (const char* name : planted) {
        QFile f(home.path(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("trusted\n");
    }
    QFile secrets(home.path(QStringLiteral("registry/HKLM.ini")));
    ASSERT_TRUE(secrets.open(QIODevice::WriteOnly));
    secrets.write("[SOFTWARE\\Morvane]\nZEMBPassword=s3cret\nDialPassword=s3cret\n");
    secrets.close();
    // The planted files are joined by three that the installation needs: the registry file,
    // config.ini and the database. The same list drives the snapshot, the attempts and the
    // comparison, so a file added here is covered by all three.
    QStringList files;
    for (const char* name : planted)
        files << home.path(QString::fromLatin1(name));
    files << secrets.fileName() << home.path(QStringLiteral("config.ini")) << home.database();
    // The contents are kept from before the first request. The database is among them, so nothing
    // may write to it between here and the comparison below.
    QMap<QString, QByteArray> before;
    for (const QString& file : files) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        before[file] = f.readAll();
    }

    RawChannel channel(port);
    for (const QString& file : files) {
        const QByteArray path = file.toLatin1();
        // All the modes used in this suite are tried: two that write, one that reads and one that
        // reads lines. Reading must fail as well, because some of these files hold passwords.
        for (const char mode : {'\x02', '\x03', '\x01', '\x08'})
            EXPECT_EQ(channel.call(2, path + '\0' + mode), le32(-1)) << file.toStdString() << " mode " << int(mode);
        EXPECT_EQ(channel.call(14, path + '\0'), le32(-1)) << file.toStdString();
        // Even the question whether the file exists is answered with -1, though it does. The
        // client learns no more than it would for a name that is not there.
        EXPECT_EQ(channel.call(16, path + '\0'), le32(-1)) << file.toStdString();
    }
    // Here the names do not exist yet, so mode 2 would create them. This covers a new service
    // entry, library, script and settings file, not only changes to those present.
    for (const char* name : {"run/services/brastel.ini", "lib/libmrvenc002.so", "scripts/new.sh", "new.ini"})
        EXPECT_EQ(channel.call(2, home.path(QString::fromLatin1(name)).toLatin1() + '\0' + '\x02'), le32(-1)) << name;
    for (const char* folder : {"/", "/run/services/", "/registry/"})
        EXPECT_EQ(channel.call(17, home.root().toLatin1() + folder + '\0' + "48" + '\0' + ""), QByteArray()) << folder;
    // Each file is read again from disk, because a wrong answer is not the only way to fail: a
    // refused open could still have emptied or deleted the file.
    for (const QString& file : files) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString() << " was deleted";
        EXPECT_EQ(f.readAll(), before[file]) << file.toStdString();
    }
    for (const char* name : {"run/services/brastel.ini", "lib/libmrvenc002.so", "scripts/new.sh", "new.ini"})
        EXPECT_FALSE(QFile::exists(home.path(QString::fromLatin1(name)))) << name;

    // The data folders stay in reach: temporary files are written, read and
    // deleted; the service's logs are read, never written.
    const QByteArray scratch = home.path(QStringLiteral("tmp/clip.bin")).toLatin1();
    // Nothing has been opened successfully so far, so the first accepted file gets slot 0. This
    // also shows that the refused opens did not use up slots.
    EXPECT_EQ(channel.call(2, scratch + '\0' + '\x03'), le32(0));
    EXPECT_EQ(channel.call(15, le16(0) + le32(2) + "ok"), le32(0));
    EXPECT_EQ(channel.call(3, le16(0)), le32(0));
    EXPECT_EQ(channel.call(14, scratch + '\0'), le32(0));
    const QByteArray log =
        home.path(QStringLiteral("log/pub%1.log").arg(QDate::currentDate().toString("yyyyMMdd"))).toLatin1();
    // The slot is taken from the answer and given back with command 3, so the function leaves no
    // slot in use for its caller.
    const QByteArray opened = channel.call(2, log + '\0' + '\x01');
    EXPECT_NE(opened, le32(-1));
    channel.call(3, opened.left(2));
    EXPECT_EQ(channel.call(2, log + '\0' + '\x02'), le32(-1));
    EXPECT_EQ(channel.call(14, log + '\0'), le32(-1));
}

TEST_F(Lindqvar, ProgramsSettingsAndSecretsAreOutOfReach) { expectInstallationOutOfReach(home, port); }

TEST_F(LindqvarHomeAsFolder, ProgramsSettingsAndSecretsStayOutOfReach)
{
    expectInstallationOutOfReach(home, port);
    // The recording folder inside the installation folder is still served.
    const QByteArray inside = home.path(QStringLiteral("recordings/cam1.dat")).toLatin1();
    // The helper has closed both files it opened, so this new connection can count on slot 0.
    RawChannel channel(port);
    EXPECT_EQ(channel.call(2, inside + '\0' + '\x03'), le32(0));
}

// The installation folder is the group's too: a config.ini another user
// made (or one the group may write) names no folder, and the service says
// so in its log.
class LindqvarForeignConfig : public Lindqvar {
protected:
    // The file is written and given away before the base class starts the service. Handing a file
    // to another owner requires root, so other users skip the test.
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to give the file to another user";
        QFile config(home.path(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write("[Publishing]\r\nFolder1=/etc\r\n");
        config.close();
        // The owner is now neither root nor the user who runs the service. The content is closed
        // beforehand, so it is fully written when the owner changes.
        ASSERT_EQ(::chown(QFile::encodeName(config.fileName()).constData(), 4243, 4243), 0);
        Lindqvar::SetUp();
    }
};

TEST_F(LindqvarForeignConfig, NamesNoFolderAndIsLogged)
{
    // The service is expected to run in spite of the refused settings: it answers on the channel,
    // but /etc, which the file names as a recording folder, stays closed.
    RawChannel a(port);
    EXPECT_EQ(a.call(2, QByteArray("/etc/passwd") + '\0' + '\x01'), le32(-1)) << "the member's folder was served";
    EXPECT_TRUE(logText().contains("config.ini refused")) << logText().toStdString();
}

TEST_F(Lindqvar, StartWritesVersionAndTracingSettings)
{
    C_Rcd rcd;
    // The rows are read from the database directly, after the service has come up. Sorting by name
    // puts APPVERSION first and TRACEUSRRMT second, and the checks depend on that order.
    ASSERT_EQ(rcd.OpenRcd("select nm, val from prms where nm in ('APPVERSION','TRACEUSRRMT') order by nm", home.db), 0);
    EXPECT_EQ(rcd["val"].toString(), "7.0.63");
    rcd.MoveNext();
    EXPECT_EQ(rcd["val"].toString(), "1");
}

// This does not use the fixture, which would start the service. Here the program is run once with
// -install and has to end by itself.
TEST(LindqvarInstall, InstallWritesTheUnitAndStartsNothing)
{
    Home home;
    QProcess p;
    // The two variables are added to a copy of the environment for this one process. They direct
    // the unit file into the private folder, so that the test does not touch the machine's own
    // services.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVANE_UNIT_DIR"), home.path(QStringLiteral("units")));
    env.insert(QStringLiteral("MORVANE_SERVICE_BACKEND"), QStringLiteral("pidfiles"));
    QDir(home.root()).mkpath(QStringLiteral("units"));
    p.setProcessEnvironment(env);
    p.start(QString(mrv::test::program("lindqvar")), {QStringLiteral("-install")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile unit(home.path(QStringLiteral("units/lindqvar.service")));
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    const QByteArray text = unit.readAll();
    EXPECT_TRUE(text.contains("Caldrix Pro Publish Service"));
    EXPECT_TRUE(text.contains("brastel.service"));
    QFile start(home.path(QStringLiteral("run/services/lindqvar.ini")));
    ASSERT_TRUE(start.open(QIODevice::ReadOnly));
    EXPECT_TRUE(start.readAll().contains("autostart=0")); // started on request only
}

} // namespace

namespace {


// A line of standard input.
QByteArray line(const char* text) { return QByteArray(text) + '\n'; }

TEST_F(Lindqvar, ToolShowsTheSameRowsRemotelyAndSetsTheChannelPassword)
{
    // The local query is the reference here too: both runs of the tool must print the same bytes.
    // A "-" as the password makes the tool read it from standard input, which line() supplies.
    const QString remoteAddress = QStringLiteral("127.0.0.1:%1").arg(port);
    const ToolRun exec = mrvtool({"db", "exec", "--remote", remoteAddress, "--password", "-",
                                   "insert into prms (nm,val) values ('TOOL','a''b')"},
                                  line(kPassword));
    EXPECT_EQ(exec.code, 0) << exec.err.toStdString();
    const QString sql = QStringLiteral("select nm, val from prms order by nm");
    const ToolRun local = mrvtool({"db", "query", "--db", home.database(), sql});
    const ToolRun remoteRun = mrvtool({"db", "query", "--remote", remoteAddress, "--password", "-", sql}, line(kPassword));
    EXPECT_EQ(remoteRun.code, 0) << remoteRun.err.toStdString();
    EXPECT_EQ(remoteRun.out, local.out);
    // The value was sent as 'a''b', so it has to be stored with a single quote. The columns are
    // parted by a tab.
    EXPECT_TRUE(local.out.contains("TOOL\ta'b"));
    // The channel password never on the command line, where every user of
    // the machine reads it.
    const ToolRun onLine = mrvtool({"db", "query", "--remote", remoteAddress, "--password", kPassword, sql});
    EXPECT_EQ(onLine.code, 1);
    EXPECT_TRUE(onLine.err.contains("give --password as '-'")) << onLine.err.toStdString();

    const ToolRun setOnLine = mrvtool({"pubpwd", "--db", home.database(), "NewPass"});
    EXPECT_EQ(setOnLine.code, 1);
    EXPECT_TRUE(setOnLine.err.contains("not on the command line")) << setOnLine.err.toStdString();
    // The service keeps running while the password changes. The calls below show that it goes by
    // the stored one at the next request: the old password is refused and the new one accepted,
    // without a restart.
    const ToolRun set = mrvtool({"pubpwd", "--db", home.database(), "-"}, "NewPass\n");
    EXPECT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_FALSE(set.out.contains("NewPass"));
    const ToolRun refused = mrvtool({"db", "query", "--remote", remoteAddress, "--password", "-", sql}, line(kPassword));
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("refused"));
    EXPECT_EQ(mrvtool({"db", "query", "--remote", remoteAddress, "--password", "-", sql}, "NewPass\n").code, 0);

    // A password that cannot be stored leaves the one in force.
    ASSERT_EQ(mrvtool({"db", "exec", "--db", home.database(),
                       "create trigger nopub before insert on prms when new.nm = 'PUB' "
                       "begin select raise(abort, 'refused'); end"})
                  .code,
              0);
    EXPECT_NE(mrvtool({"pubpwd", "--db", home.database(), "-"}, "Other\n").code, 0);
    EXPECT_EQ(mrvtool({"db", "query", "--remote", remoteAddress, "--password", "-", sql}, "NewPass\n").code, 0);
}

TEST_F(Lindqvar, ToolWritesAndReadsFilesOfARecordingFolderAndIsRefusedOutside)
{
    const QStringList channel{"--remote", QStringLiteral("127.0.0.1:%1").arg(port), "--password", "-"};
    // The sub-command has to stand before the channel options and its own arguments after them.
    // {"get", a, b} becomes: file get --remote ... --password - a b.
    auto file = [&](const QStringList& args) {
        return mrvtool(QStringList{"file"} + args.mid(0, 1) + channel + args.mid(1), line(kPassword));
    };
    // Larger than one piece of the tool and one read of the channel.
    QByteArray data;
    // Steps of 7 run through all 256 byte values before they repeat, so the data holds zero bytes
    // and line breaks as well. Treating it as text anywhere on the way would change it.
    for (int i = 0; i < 200000; ++i)
        data.append(static_cast<char>(i * 7));
    const QString source = home.path(QStringLiteral("source.bin")), copy = home.path(QStringLiteral("copy.bin"));
    QFile in(source);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(data);
    in.close();
    const QString served = home.recordings() + QStringLiteral("/cam1.dat");

    const ToolRun put = file({"put", served, source});
    EXPECT_EQ(put.code, 0) << put.err.toStdString();
    EXPECT_EQ(put.out, "bytes=200000\n");
    const ToolRun get = file({"get", served, copy});
    EXPECT_EQ(get.code, 0) << get.err.toStdString();
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The file has been sent and fetched again, so this comparison covers both directions. The
    // byte count printed by put would not reveal a swapped or altered piece.
    EXPECT_EQ(out.readAll(), data);
    EXPECT_EQ(file({"exists", served}).out, "exists=1\n");
    EXPECT_EQ(file({"ls", home.recordings() + QLatin1Char('/'), "dat"}).out, "entry=cam1.dat\n");
    // Hidden files are included, so a working file left behind by the put would be seen next to
    // cam1.dat.
    EXPECT_EQ(QDir(home.recordings()).entryList(QDir::Files | QDir::Hidden), QStringList{"cam1.dat"});

    for (const QString& outside : {QStringLiteral("/etc/hostname"), QDir::tempPath() + QStringLiteral("/l45-outside")}) {
        // The copy target and the source are both usable here, so exit code 1 comes from the path
        // on the server's side.
        EXPECT_EQ(file({"get", outside, copy}).code, 1) << outside.toStdString();
        EXPECT_EQ(file({"put", outside, source}).code, 1) << outside.toStdString();
    }
    EXPECT_FALSE(QFile::exists(QDir::tempPath() + QStringLiteral("/l45-outside")));
    // A recording folder's file that no recording holds stays.
    EXPECT_EQ(file({"rm", served}).code, 1);
    EXPECT_TRUE(QFile::exists(served));
}

// A put over an existing file leaves the name holding exactly the file sent,
// with the old file's mode.
TEST_F(Lindqvar, APutOverAnExistingFileLeavesExactlyTheFileSent)
{
    const QString served = home.recordings() + QStringLiteral("/over.bin");
    // An ASSERT returns only from the lambda, not from the test. A failed write is reported, but
    // the lines after the call still run.
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    const auto content = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    const QString small = home.path(QStringLiteral("small.bin"));
    // The new file is a hundredth of the old one's 300000 bytes and uses another letter. Writing
    // over the old bytes without shortening the file would leave a long tail of 'o'.
    put(small, QByteArray(3000, 'n'));
    const QStringList channel{"--remote", QStringLiteral("127.0.0.1:%1").arg(port), "--password", "-"};
    // Through the channel and on this machine.
    for (const QStringList& through : {channel, QStringList()}) {
        // The loop runs once with the channel options and once with none, and this trace tells
        // which. For the run on this machine the trace is empty.
        SCOPED_TRACE(through.join(' ').toStdString());
        put(served, QByteArray(300000, 'o'));
        // The mode is set by hand so that it can be recognised afterwards. A put that replaces the
        // file with a new one has to carry this mode over.
        ASSERT_EQ(::chmod(QFile::encodeName(served).constData(), 0640), 0);
        const ToolRun r = mrvtool(QStringList{"file", "put"} + through + QStringList{served, small}, line(kPassword));
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, "bytes=3000\n");
        // The comparison is wrapped in EXPECT_TRUE so that a failure prints the size instead of up
        // to 300000 bytes.
        EXPECT_TRUE(content(served) == QByteArray(3000, 'n')) << content(served).size() << " bytes";
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(served).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(QDir(home.recordings()).entryList(QDir::Files | QDir::Hidden), QStringList{"over.bin"});
    }
}

// Large enough that a put's first bytes reach the server long before its
// last: the source of the puts a stop or a kill cuts.
constexpr qsizetype kLargePut = 64 * 1024 * 1024;

// The path comes back through a pointer because the ASSERT macros need a function that returns
// void. Callers wrap the call in ASSERT_NO_FATAL_FAILURE, since a failure in here would otherwise
// not stop them.
void writeLargeSource(const Home& home, const QByteArray& data, QString* source)
{
    *source = home.path(QStringLiteral("source.bin"));
    QFile in(*source);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    ASSERT_EQ(in.write(data), data.size());
}

// A put cut by the service's stop leaves the name as it was: no file where
// there was none, the old file whole where there was one; the tool fails.
TEST(LindqvarHome, AFilePutCutByTheServiceStopLeavesTheNameAsItWas)
{
    // Each round has its own folder, port and service, since the service is stopped within the
    // round.
    for (const bool hadFile : {false, true}) {
        SCOPED_TRACE(hadFile ? "over an existing file" : "a new file");
        Home home;
        const int port = freePort();
        QProcess service;
        ASSERT_TRUE(startListening(service, home, port));
        // The new data is all 'v' and the old all 'o', at the same length. The letters tell sent
        // bytes from old ones where the size alone can't.
        const QByteArray data(kLargePut, 'v');
        QString source;
        ASSERT_NO_FATAL_FAILURE(writeLargeSource(home, data, &source));
        const QDir folder(home.recordings());
        const QString served = folder.filePath(QStringLiteral("cut.dat"));
        const QByteArray old(data.size(), 'o');
        if (hadFile) {
            QFile f(served);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(old), old.size());
        }

        QProcess tool;
        tool.start(QString(mrv::test::program("mrvtool")),
                   {"file", "put", "--remote", QStringLiteral("127.0.0.1:%1").arg(port), "--password", "-", served, source});
        ASSERT_TRUE(tool.waitForStarted());
        tool.write(QByteArray(kPassword) + "\n");
        ASSERT_TRUE(tool.waitForBytesWritten(30000));
        tool.closeWriteChannel();
        // Whatever the server writes in, under any name of the folder, or over
        // the old file's bytes.
        const auto written = [&] {
            qint64 bytes = 0;
            for (const auto& f : std::filesystem::directory_iterator(home.recordings().toStdString()))
                bytes += static_cast<qint64>(f.file_size());
            QFile f(served);
            if (hadFile && f.open(QIODevice::ReadOnly))
                bytes += f.readAll().count('v');
            return bytes - (hadFile ? old.size() : 0);
        };
        for (QDeadlineTimer deadline(120000); written() == 0 && !deadline.hasExpired();)
            QThread::msleep(5);
        // Held midway, the client can finish nothing before the stop.
        ::kill(static_cast<pid_t>(tool.processId()), SIGSTOP);
        // Measured again with the client stopped. More than nothing and less than everything
        // proves that the cut falls within the transfer; otherwise the rest of the round would
        // test a finished or an unstarted put.
        const qint64 midway = written();
        ASSERT_GT(midway, 0);
        ASSERT_LT(midway, data.size());
        service.terminate();
        ASSERT_TRUE(service.waitForFinished(30000));
        EXPECT_EQ(service.exitCode(), 0);
        ::kill(static_cast<pid_t>(tool.processId()), SIGCONT);
        // The client was sent SIGCONT first, because a stopped process can't notice the lost
        // connection or exit. It must then report the failure by its exit code.
        ASSERT_TRUE(tool.waitForFinished(120000));
        EXPECT_NE(tool.exitCode(), 0) << tool.readAllStandardOutput().toStdString();

        QFile left(served);
        if (hadFile) {
            ASSERT_TRUE(left.open(QIODevice::ReadOnly));
            // The comparison is reduced to a truth value, so a failure does not print 64 MiB.
            EXPECT_TRUE(left.readAll() == old) << "the old file is not whole";
        } else {
            EXPECT_FALSE(left.exists());
        }
        // The listing includes hidden files, so the unfinished part must be gone as well, not just
        // kept apart from the real name.
        EXPECT_EQ(QDir(home.recordings()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  hadFile ? QStringList{"cut.dat"} : QStringList());
    }
}

// The hidden part of a put that a kill -9 of the service cut goes at the
// service's next start, in whatever data folder it lies; a file of a like
// name that another user made stays.
TEST(LindqvarHome, APartThatAKilledServiceLeftGoesAtItsNextStart)
{
    Home home;
    const int port = freePort();
    QProcess service;
    ASSERT_TRUE(startListening(service, home, port));
    const QByteArray data(kLargePut, 'v');
    QString source;
    ASSERT_NO_FATAL_FAILURE(writeLargeSource(home, data, &source));
    // The file goes into a subfolder of the recording folder. The clean-up at the next start
    // therefore has to look below the top folders to find the part.
    const QString below = home.recordings() + QStringLiteral("/cam1");
    ASSERT_TRUE(QDir().mkpath(below));
    const auto hidden = [&] {
        return QDir(below).entryList(QDir::Files | QDir::Hidden | QDir::System);
    };

    QProcess tool;
    tool.start(QString(mrv::test::program("mrvtool")), {"file", "put", "--remote", QStringLiteral("127.0.0.1:%1").arg(port),
                                                       "--password", "-", below + QStringLiteral("/cut.dat"), source});
    ASSERT_TRUE(tool.waitForStarted());
    tool.write(QByteArray(kPassword) + "\n");
    ASSERT_TRUE(tool.waitForBytesWritten(30000));
    tool.closeWriteChannel();
    // The first hidden file means the put has reached the disk. The client is then stopped so that
    // it can't complete the file before the service is killed.
    for (QDeadlineTimer deadline(120000); hidden().isEmpty() && !deadline.hasExpired();)
        QThread::msleep(5);
    ::kill(static_cast<pid_t>(tool.processId()), SIGSTOP);
    // kill() sends SIGKILL, which the service can't handle, so its usual clean-up at the end of a
    // connection does not run. That is what leaves the part behind.
    service.kill();
    ASSERT_TRUE(service.waitForFinished(30000));
    const QStringList part = hidden();
    // Exactly one file may be there. Its name is the target's with a dot in front and ".part" at
    // the end, so the target name cut.dat itself must not exist yet.
    ASSERT_EQ(part.size(), 1);
    ASSERT_TRUE(part.front().startsWith(QStringLiteral(".cut.dat.")) && part.front().endsWith(QStringLiteral(".part")))
        << part.front().toStdString();
    ::kill(static_cast<pid_t>(tool.processId()), SIGCONT);
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_NE(tool.exitCode(), 0);
    // The client has ended with an error but has not removed the part. Only the service's next
    // start is left to do so.
    ASSERT_EQ(hidden(), part);
    // The list holds what must survive the next start. Run as root, it gets a file with a matching
    // name and another owner; for other users it stays empty, because they can't give files away.
    QStringList kept;
    if (::geteuid() == 0) {
        kept << QStringLiteral(".theirs.dat.0123456789abcdef.part");
        QFile theirs(below + QLatin1Char('/') + kept.front());
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
        theirs.close();
        ASSERT_EQ(::chown(QFile::encodeName(theirs.fileName()).constData(), 65534, 65534), 0);
    }

    const QString log = home.path(QStringLiteral("log/pub%1.log").arg(QDate::currentDate().toString("yyyyMMdd")));
    // Counts the starts recorded in the day's log. A second start is recognised by the count
    // rising to 2, since the line of the first start is still there.
    const auto starts = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("Listening on port") : 0;
    };
    ASSERT_EQ(starts(), 1);
    // start() without arguments reuses the program and arguments of the first start, so the
    // service returns on the same port and folder.
    service.start();
    ASSERT_TRUE(service.waitForStarted());
    // Both conditions are awaited, as the listener may be up before the clean-up is through or the
    // other way round.
    for (QDeadlineTimer deadline(120000); (starts() < 2 || hidden() != kept) && !deadline.hasExpired();)
        QThread::msleep(20);
    EXPECT_EQ(starts(), 2);
    EXPECT_EQ(hidden().join(' ').toStdString(), kept.join(' ').toStdString());
    service.terminate();
    ASSERT_TRUE(service.waitForFinished(30000));
}

} // namespace

namespace {

// Starts lindqvar on `port` for the installation folder of `home`; the day's
// log once it holds `line` (or after 30 s).
QByteArray startService(QProcess& service, const Home& home, int port, const QByteArray& line)
{
    // The folder itself is not passed on the command line; `home` is used here to find the log.
    // The service has to learn the folder from the environment it inherits.
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    service.start(QString(mrv::test::program("lindqvar")), {QStringLiteral("-DEBUG$PORT#%1").arg(port)});
    EXPECT_TRUE(service.waitForStarted());
    QFile log(home.path(QStringLiteral("log/pub%1.log").arg(QDate::currentDate().toString("yyyyMMdd"))));
    QByteArray text;
    // The log is read afresh on every turn until the line appears. On a timeout the text read so
    // far is returned without a failure, so callers that depend on the line must check for it.
    for (QDeadlineTimer deadline(30000); !text.contains(line) && !deadline.hasExpired(); QThread::msleep(50)) {
        if (log.open(QIODevice::ReadOnly)) {
            text = log.readAll();
            log.close();
        }
    }
    return text;
}

// The service is started with the installation folder named by a symbolic link, and the client
// names the file by that same link. The check for allowed folders has to accept this name,
// although the resolved path is a different one.
TEST(LindqvarHome, FilesOfAnInstallationFolderNamedThroughALinkAreDeleted)
{
    Home home;
    const QString linked = QDir::tempPath() + QStringLiteral("/lindqvar-home-link-%1").arg(::getpid());
    // Clears a link that an earlier process with the same number may have left, as making the link
    // would fail on an existing name.
    QFile::remove(linked);
    ASSERT_TRUE(QFile::link(home.root(), linked));
    ::setenv("MORVANE_HOME", linked.toLocal8Bit().constData(), 1);
    const int port = freePort();
    QProcess service;
    startService(service, home, port, "Listening on port");
    QDir(home.root()).mkpath(QStringLiteral("tmp"));
    QFile scratch(home.path(QStringLiteral("tmp/scratch.tmp")));
    ASSERT_TRUE(scratch.open(QIODevice::WriteOnly));
    scratch.close();
    C_FileSystem files;
    files.setRemote(true);
    files.setRemoteHost(QStringLiteral("127.0.0.1"));
    files.setRemotePort(port);
    files.setRemotePassword(QString::fromLatin1(kPassword));
    EXPECT_EQ(files.KillFile((linked + QStringLiteral("/tmp/scratch.tmp")).toStdString()), 0);
    // The file is looked up by its real path, which shows that the answer 0 stands for an actual
    // deletion.
    EXPECT_FALSE(QFile::exists(scratch.fileName()));
    service.terminate();
    EXPECT_TRUE(service.waitForFinished(15000));
    QFile::remove(linked);
}

// A disk monitor still at its first sweep (held up on a drive, say) does
// not keep the channel closed: the service listens at once.
TEST(LindqvarStart, AnUnfinishedDiskMonitorDoesNotHoldTheListener)
{
    Home home;
    // The name is dropped before the event is created, so the test works with an event of its own.
    // It is not set by the test, which is how a sweep still under way is represented.
    mrv::platform::NamedEvent::unlink("Global\\DiskMonFinEvent");
    auto sweeping = mrv::platform::NamedEvent::create("Global\\DiskMonFinEvent", mrv::platform::NamedEvent::Reset::Manual);
    ASSERT_TRUE(sweeping);
    const int port = freePort();
    QProcess service;
    const QByteArray text = startService(service, home, port, "Listening on port");
    EXPECT_TRUE(text.contains("Listening on port")) << text.toStdString();
    RawChannel channel(port);
    // Being answered on the channel goes further than the log line: the service handles requests
    // too while the event is unset.
    EXPECT_EQ(channel.call(1, "select 1"), le32(0));
    // Confirms the premise at the end. Had something set the event meanwhile, the service might
    // have listened for that reason.
    EXPECT_FALSE(sweeping->isSet());
    service.terminate();
    EXPECT_TRUE(service.waitForFinished(15000));
    mrv::platform::NamedEvent::unlink("Global\\DiskMonFinEvent");
}

// config.ini may name the one address to listen on: the channel is then
// reached there and nowhere else.
TEST(LindqvarBind, TheChannelListensOnTheConfiguredAddressOnly)
{
    Home home;
    QFile config(home.path(QStringLiteral("config.ini")));
    // Append keeps the folders the file already names and adds the address after them.
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("BindAddress=127.0.0.2\r\n");
    config.close();
    const int port = freePort();
    QProcess service;
    // With an address configured the log line names it after the port, so the wait below ends only
    // when the setting has been taken up.
    const QByteArray listening = QStringLiteral("Listening on port %1 of 127.0.0.2").arg(port).toLatin1();
    const QByteArray text = startService(service, home, port, listening);
    ASSERT_TRUE(text.contains(listening)) << text.toStdString();
    RawChannel there(port);
    there.setRemoteHost(QStringLiteral("127.0.0.2"));
    EXPECT_EQ(there.call(1, "select 1"), le32(0));
    // This channel keeps its default host and the same port. "<failed>" is what call() hands back
    // when no reply was had, so the port is not reachable at the other address.
    RawChannel elsewhere(port);
    EXPECT_EQ(elsewhere.call(1, "select 1"), "<failed>");
    service.terminate();
    EXPECT_TRUE(service.waitForFinished(15000));
}

TEST(LindqvarPort, WithoutPortItemTheSettingPubportIsUsed)
{
    // The first case puts a usable port into the setting, the second a text that is no number. The
    // latter is treated as port -1, which is logged as an error.
    const int free = freePort();
    const struct {
        QString setting;
        QByteArray line;
    } cases[] = {
        {QString::number(free), QByteArray("Listening on port ") + QByteArray::number(free)},
        {"not a port", "\x01StartListening: cannot listen on port -1"}, // keeps running without a listener
    };
    for (const auto& c : cases) {
        Home home;
        Sql set("insert into prms (nm,val) values ('PUBPORT',?)");
        set << c.setting;
        ASSERT_EQ(home.db.Execute(set), 0);
        QProcess service;
        // "-DEBUG" comes without the $PORT# item, so the port has to come from the PUBPORT row
        // inserted above, before the start.
        service.start(QString(mrv::test::program("lindqvar")), {QStringLiteral("-DEBUG")});
        ASSERT_TRUE(service.waitForStarted());
        QFile log(home.path(QStringLiteral("log/pub%1.log").arg(QDate::currentDate().toString("yyyyMMdd"))));
        QByteArray text;
        for (int i = 0; i < 600 && !text.contains(c.line); ++i) {
            QThread::msleep(50);
            if (log.open(QIODevice::ReadOnly)) {
                text = log.readAll();
                log.close();
            }
        }
        EXPECT_TRUE(text.contains(c.line)) << text.toStdString();
        // Checked in both cases: a service that can't listen still runs, and it ends with exit
        // code 0 when asked to stop.
        EXPECT_EQ(service.state(), QProcess::Running);
        service.terminate();
        EXPECT_TRUE(service.waitForFinished(15000));
        EXPECT_EQ(service.exitCode(), 0);
    }
}

TEST_F(Lindqvar, StatementBatchRunsWholeOrNotAtAll)
{
    ASSERT_EQ(home.db.Execute("create table b (id integer primary key, t varchar(20))"), 0);
    // Reads the table directly from the database and puts it in one line, such as
    // "1=O'Hara,2=NULL". coalesce() makes a null visible as text, so it can be told from an empty
    // string.
    auto rows = [&] {
        C_Rcd rcd;
        QStringList out;
        EXPECT_EQ(rcd.OpenRcd("select id, coalesce(t, 'NULL') from b order by id", home.db), 0);
        for (; !rcd.RECEOF(); rcd.MoveNext())
            out << rcd.Values(0).toString() + '=' + rcd.Values(1).toString();
        return out.join(',');
    };
    RawChannel c(port);
    const auto batch = [](const QStringList& statements) { return StatementBatch::encode(statements); };
    // Each statement is rewritten as a single statement is.
    EXPECT_EQ(c.call(StatementBatch::kCommand,
                     batch({"insert into b values (1,'O''Hara')", "insert into b values (2,'')"})),
              le32(0));
    // The doubled quote inside 'O''Hara' stays a quote, while the empty literal '' of the second
    // statement becomes a null.
    EXPECT_EQ(rows(), "1=O'Hara,2=NULL");
    // The third statement fails: nothing of the batch stays, and the answer
    // names the statement.
    EXPECT_EQ(c.call(StatementBatch::kCommand, batch({"insert into b values (3,'x')", "update b set t='y' where id=1",
                                                      "insert into b values (1,'dup')"})),
              le32(-1) + le32(2));
    // The first two statements of the batch had worked: row 3 was inserted and row 1 changed to
    // 'y'. Both are gone again. The 2 in the answer is the failing statement counted from 0.
    EXPECT_EQ(rows(), "1=O'Hara,2=NULL");
    // Bytes that can't be read as a batch give -1 as the statement number too, since no statement
    // was reached. The next call announces 50 bytes and sends 5, and is answered the same way.
    EXPECT_EQ(c.call(StatementBatch::kCommand, "garbage"), le32(-1) + le32(-1));
    EXPECT_EQ(c.call(StatementBatch::kCommand, le32(1) + le32(50) + "short"), le32(-1) + le32(-1));
    // No transaction was left open: a single statement is committed at once
    // and seen by another connection.
    EXPECT_EQ(c.call(1, "insert into b values (4,'z')"), le32(0));
    EXPECT_EQ(rows(), "1=O'Hara,2=NULL,4=z");
    // A batch without statements is a success, so callers need not treat an empty list separately.
    EXPECT_EQ(c.call(StatementBatch::kCommand, batch({})), le32(0));
}

TEST(LindqvarLanguage, StartAppliesThePendingChoiceAndEndsWithoutALanguage)
{
    Home home;
    // A second language, chosen through the pending file.
    QDir(home.root()).mkpath(QStringLiteral("tmp"));
    {
        // The text for message 1049 has a %1 where the details go. The expected log line "Guasto:
        // StartListening" shows that the service has used this file. Both files are closed at the
        // end of the block, so they are complete before the service starts.
        QFile texts(home.path(QStringLiteral("lang/it.txt")));
        ASSERT_TRUE(texts.open(QIODevice::WriteOnly));
        texts.write("1049\tGuasto: %1\n");
        QFile pending(home.path(QStringLiteral("tmp/def.lng")));
        ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
        pending.write("352\r\n");
    }
    // The language is entered as not active, so it can become active only through the pending
    // file.
    ASSERT_EQ(home.db.Execute("insert into lng (value, file, actv) values (352, 'lang/it.txt', 0)"), 0);
    // A port taken by someone else makes the listener fail with an error line.
    QTcpServer taken;
    // The listener stays open for the whole test and holds the port, which provokes an error line
    // that has to be translated.
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    const QString logFile = home.path(QStringLiteral("log/pub%1.log").arg(QDate::currentDate().toString("yyyyMMdd")));
    auto logText = [&] {
        QFile f(logFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    service.start(QString(mrv::test::program("lindqvar")), {QStringLiteral("-DEBUG$PORT#%1").arg(taken.serverPort())});
    ASSERT_TRUE(service.waitForStarted());
    for (int i = 0; i < 600 && !logText().contains("StartListening"); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(logText().contains("\t\x01Guasto: StartListening")) << logText().toStdString();
    // The pending file is used up by the start. If it stayed, it would override a later choice at
    // the next start.
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("tmp/def.lng"))));
    C_Rcd rcd;
    // One row and no second one: activating 352 must also have switched off the language active
    // before.
    ASSERT_EQ(rcd.OpenRcd("select value from lng where actv=1", home.db), 0);
    EXPECT_EQ(rcd.Values(0).toInt(), 352);
    rcd.MoveNext();
    EXPECT_TRUE(rcd.RECEOF());
    rcd.CloseRcd();
    service.terminate();
    ASSERT_TRUE(service.waitForFinished(15000));
    EXPECT_EQ(service.exitCode(), 0);

    // Without an active language the service logs why and ends.
    ASSERT_EQ(home.db.Execute("update lng set actv=0"), 0);
    service.start(QString(mrv::test::program("lindqvar")), {QStringLiteral("-DEBUG$PORT#%1").arg(freePort())});
    ASSERT_TRUE(service.waitForFinished(30000));
    EXPECT_NE(service.exitCode(), 0);
    EXPECT_TRUE(logText().contains("\t\x01Language library error. no language is active")) << logText().toStdString();
}

} // namespace

TEST_F(Lindqvar, DirectoryLoginThroughTheChannelGivesTheDirectorysAnswer)
{
    using mrv::brennix::test::SlapdPeer;
    const QString member = QStringLiteral("uid=ana,ou=people,") + QLatin1String(SlapdPeer::kDomain);
    // The user is a member of two groups, ADMIN with 222 and VIEWER with 111, whose names end in
    // the server name srv1. The answer below carries ADMIN and 222, so the two memberships are not
    // mixed.
    SlapdPeer slapd(SlapdPeer::base() + SlapdPeer::group(QStringLiteral("ADMINsrv1"), {member}, QStringLiteral("222")) +
                    SlapdPeer::group(QStringLiteral("VIEWERsrv1"), {member}, QStringLiteral("111")) +
                    SlapdPeer::person(QStringLiteral("ana"), QStringLiteral("pw-ana"), QStringLiteral("08:00-20:00")));
    ASSERT_TRUE(slapd.running()) << slapd.error().toStdString();
    // The settings are written while the service is already running, so it has to pick them up
    // without a restart.
    mrv::platform::Registry registry;
    registry.writeString(mrv::platform::kSuiteKey, "LDAPURL", slapd.url().toStdString());
    registry.writeString(mrv::platform::kSuiteKey, "LDAPServerName", "srv1");
    registry.writeString(mrv::platform::kSuiteKey, "LDAPDomain", SlapdPeer::kDomain);

    // Standard input carries two lines: the password of the channel first, then that of the user.
    const QStringList args{"login", "--remote", QStringLiteral("127.0.0.1:%1").arg(port), "--password", "-", "ana"};
    const ToolRun ok = mrvtool(args, QByteArray(kPassword) + "\npw-ana\n");
    EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_EQ(ok.out, "result=0 role=ADMIN mask=222 start=08:00 end=20:00\n");
    const ToolRun wrong = mrvtool(args, QByteArray(kPassword) + "\nwrong\n");
    EXPECT_EQ(wrong.out, "result=-1 role= mask= start= end=\n");
    // An empty password is a case of its own, because LDAP servers may accept a bind without a
    // password as an anonymous one. It has to count as a wrong password.
    const ToolRun empty = mrvtool(args, QByteArray(kPassword) + "\n\n");
    EXPECT_EQ(empty.out, "result=-1 role= mask= start= end=\n");
    EXPECT_FALSE(logText().contains("pw-ana"));

    // Anything but user and password gets no answer (an empty reply).
    RawChannel raw(port);
    // Three fields parted by zero bytes, although the first two are right. The command is strict
    // about the count and does not ignore the extra one.
    const QByteArray three = QByteArray("ana") + '\0' + "pw-ana" + '\0' + "x";
    EXPECT_TRUE(raw.call(30, three).isEmpty());
}

TEST_F(Lindqvar, TraceThroughTheChannelWritesTheOfflineLogWithTheClientsOwnAddress)
{
    const QString remote = QStringLiteral("127.0.0.1:%1").arg(port);
    // "offline" as the user, or the offline flag, writes the log here.
    const ToolRun byUser = mrvtool({"trace", "--remote", remote, "--password", "-", "--origin", "9.9.9.9",
                                    "offline", "opened", "cam 3"},
                                   line(kPassword));
    EXPECT_EQ(byUser.out, "result=0\n") << byUser.err.toStdString();
    const ToolRun byFlag = mrvtool({"trace", "--offline", "--remote", remote, "--password", "-", "ana",
                                    "closed", "cam\t4"},
                                   line(kPassword));
    EXPECT_EQ(byFlag.out, "result=0\n") << byFlag.err.toStdString();
    QFile log(home.path(QStringLiteral("log/offline%1.log").arg(QDate::currentDate().toString("yyyyMMdd"))));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The whole file is compared, so there is one line per call and nothing else. The tab in
    // "cam\t4" has become a space, since tabs part the fields of a line.
    EXPECT_EQ(log.readAll(), QByteArray("127.0.0.1\toffline\topened\tcam 3\r\n127.0.0.1\tana\tclosed\tcam 4\r\n"));
}

namespace {

// The service on a machine whose zone is Berlin's.
class LindqvarBerlin : public Lindqvar {
protected:
    // The zone has to be set before the base class starts the service, because a process receives
    // its environment when it starts. The old value is kept for TearDown().
    void SetUp() override
    {
        const char* tz = ::getenv("TZ");
        if (tz)
            savedTz = tz;
        ::setenv("TZ", "Europe/Berlin", 1);
        Lindqvar::SetUp();
    }
    // The service is stopped first, then the variable is put back for the tests that follow in the
    // same process.
    void TearDown() override
    {
        Lindqvar::TearDown();
        if (savedTz)
            ::setenv("TZ", savedTz->c_str(), 1);
        else
            ::unsetenv("TZ");
    }
    // Empty when TZ was not set at all, which is different from being set to an empty text:
    // TearDown() removes the variable in the one case and restores it in the other.
    std::optional<std::string> savedTz;
};

// Command 41's "DATETZ" answer is the clock of the given zone (within 2 s).
void expectClockOfZone(RawChannel& channel, const QByteArray& zone)
{
    // The stamp has no zone in it, so it is read as a time of the expected zone and compared with
    // UTC. At 14:00:00 UTC, Tokyo's clock must give 230000; read as Berlin time, the same stamp
    // would be hours off.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QString stamp = decodedText(channel.call(41, "dateTZ"));
    ASSERT_EQ(stamp.size(), 14) << stamp.toStdString();
    const QDateTime answered(QDate::fromString(stamp.left(8), QStringLiteral("yyyyMMdd")),
                             QTime::fromString(stamp.mid(8), QStringLiteral("HHmmss")), QTimeZone(zone));
    EXPECT_LE(std::abs(answered.secsTo(before)), 2) << stamp.toStdString();
}

} // namespace

TEST_F(LindqvarBerlin, ApplicationKeywordsAndTheClockOfTheConfiguredZone)
{
    RawChannel channel(port);
    // The installation folder, not the folder of the program: a client
    // finds the server's log/ and tmp/ there.
    const struct {
        // The keywords are spelled in mixed case on purpose, since the service must not depend on
        // it. An unknown one is answered with an empty text rather than an error.
        const char* keyword;
        QString answer;
    } cases[] = {{"VERSION", "7.0.63"}, {"Major", "7"}, {"minor", "0"}, {"REVISION", "63"},
                 {"apppath", QDir(home.root()).absolutePath()}, {"NOSUCHKEY", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(decodedText(channel.call(10, c.keyword)), c.answer) << c.keyword;
    EXPECT_EQ(channel.call(10, "NOSUCHKEY").size(), 2); // only the scrambler's two bytes

    expectClockOfZone(channel, QByteArrayLiteral("Europe/Berlin"));
    // "DATE" resembles the keyword DATETZ but is not taken for it.
    EXPECT_EQ(decodedText(channel.call(41, "DATE")), "");
}

TEST_F(LindqvarBerlin, TimeZoneIndexIsTheConfiguredOneOrTheMachinesZone)
{
    RawChannel channel(port);
    // Asked twice because the first answer is worked out from the machine's zone and the second
    // must come from memory; the log line may appear only once.
    EXPECT_EQ(decodedText(channel.call(45, " ")), "110");
    EXPECT_EQ(decodedText(channel.call(45, " ")), "110");
    EXPECT_EQ(logText().count("Getting Local TimeZone: 110"), 1); // found once, then kept
    for (const char* configured : {"35", "999"}) {
        // The row is deleted and inserted again for each value. The answer follows at once, so a
        // configured zone goes before the one the service has remembered.
        Sql set("delete from prms where nm='TIMEZONE'");
        ASSERT_EQ(home.db.Execute(set), 0);
        Sql ins("insert into prms (nm,val) values ('TIMEZONE',?)");
        ins << QString::fromLatin1(configured);
        ASSERT_EQ(home.db.Execute(ins), 0);
        EXPECT_EQ(decodedText(channel.call(45, " ")), configured); // as configured, unchecked
    }
}

namespace {

// The service on a Berlin machine whose suite is configured for Tokyo's zone.
class LindqvarTokyoConfigured : public LindqvarBerlin {
protected:
    void SetUp() override
    {
        // The row has to be in the database before the base class sets Berlin as the machine's
        // zone and starts the service, so that the first log line is already stamped in Tokyo
        // time.
        Sql ins("insert into prms (nm,val) values ('TIMEZONE','235')");
        ASSERT_EQ(home.db.Execute(ins), 0);
        LindqvarBerlin::SetUp();
    }
};

} // namespace

TEST_F(LindqvarTokyoConfigured, ClockIsTheConfiguredZonesNotTheMachines)
{
    RawChannel channel(port);
    expectClockOfZone(channel, QByteArrayLiteral("Asia/Tokyo"));
    EXPECT_EQ(decodedText(channel.call(45, " ")), "235");

    // The service log is stamped in the same zone (8 hours away from the
    // machine's; the margin only covers the start-up).
    const QByteArray log = logText();
    // The stamp is the first 19 characters of the line, in the form yyyy/MM/dd HH:mm:ss. A
    // position below 20 leaves no room for it and a separator in front of the text.
    const qsizetype at = log.indexOf("Listening on port");
    ASSERT_GE(at, 20) << log.toStdString();
    // On the first line there is no line break before the text; the search gives -1 and the sum is
    // 0, the start of the log.
    const qsizetype lineStart = log.lastIndexOf('\n', at) + 1;
    const QDateTime wall = QDateTime::fromString(QString::fromLatin1(log.mid(lineStart, 19)), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    const QDateTime logged(wall.date(), wall.time(), QTimeZone(QByteArrayLiteral("Asia/Tokyo")));
    ASSERT_TRUE(logged.isValid()) << log.mid(lineStart, 40).toStdString();
    // 600 seconds allow for a slow start, while the two zones lie hours apart, so a stamp in the
    // machine's zone can't pass.
    EXPECT_LE(std::abs(logged.secsTo(QDateTime::currentDateTimeUtc())), 600) << log.mid(lineStart, 40).toStdString();
}

TEST_F(Lindqvar, ToolCallsOneCommandScrambledOrAsItIs)
{
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    const ToolRun plain =
        mrvtool({"pub", "call", "--remote", address, "--password", "-", "10", "--text", "version"}, line(kPassword));
    EXPECT_EQ(plain.code, 0) << plain.err.toStdString();
    // The length is that of the reply as it travelled: six characters of text and the two bytes
    // the scrambler adds, 8 in all. The hex and text lines show it unscrambled.
    EXPECT_EQ(plain.out, "code=10\nlength=8\nhex=" + QByteArray("7.0.63").toHex() + "\ntext=7.0.63\n");

    // Raw: the request goes as given and the reply is shown as it came.
    const QByteArray request = modCodec::Encode("VERSION").toHex();
    const ToolRun raw = mrvtool({"pub", "call", "--remote", address, "--password", "-", "10", "--hex",
                                 QString::fromLatin1(request), "--raw"},
                                line(kPassword));
    EXPECT_EQ(raw.code, 0) << raw.err.toStdString();
    // The expected reply is scrambled here and compared byte for byte, so the same text must give
    // the same bytes in both processes.
    const QByteArray scrambledReply = modCodec::Encode("7.0.63");
    EXPECT_TRUE(raw.out.contains("hex=" + scrambledReply.toHex() + "\n")) << raw.out.toStdString();
    // The last line break is cut off and the rest checked byte by byte. A scrambled reply may hold
    // control characters, and the tool has to replace them so that they don't reach the terminal.
    const QByteArray text = raw.out.mid(raw.out.indexOf("text="));
    for (char ch : text.chopped(1))
        EXPECT_GE(static_cast<unsigned char>(ch), 32) << raw.out.toStdString();

    EXPECT_EQ(mrvtool({"pub", "call", "--remote", address, "--password", "-", "10", "--text", "VERSION"}, "Wrong\n").code,
              1);
}

// A service whose event queue empties 10 s after its first name, so that a
// test can fill the queue on a loaded machine before it empties.
class LindqvarSlowEventTick : public Lindqvar {
protected:
    // The variable is set only around the start. The service keeps the copy it was started with,
    // and processes started later in this run are not slowed down.
    void SetUp() override
    {
        ::setenv("MORVANE_EVENT_TICK_MS", "10000", 1);
        Lindqvar::SetUp();
        ::unsetenv("MORVANE_EVENT_TICK_MS");
    }
};

TEST_F(LindqvarSlowEventTick, QueuedRefreshEventsReachTheRecordingServiceWithTheCameraFirst)
{
    using mrv::platform::NamedEvent;
    // The recording service's end: its local channel and its two events.
    auto table = NamedEvent::create("Global\\RefreshTableEvent", NamedEvent::Reset::Manual);
    mrv::almpipe::test::AlmPipeListener service;
    ASSERT_TRUE(table && service.ok()) << service.error();
    // The answer is a scrambled 16-bit number. -99 stands for a reply that can't be read, and
    // differs from both expected answers, 0 and -1.
    auto answer = [](const QByteArray& reply) {
        bool ok = false;
        const QByteArray bytes = modCodec::Decode(reply, &ok);
        return ok && bytes.size() == 2 ? qFromLittleEndian<qint16>(bytes.constData()) : qint16(-99);
    };

    RawChannel client(port);
    EXPECT_EQ(answer(client.call(11, "Global\\RefreshMovDet#12")), 0);
    // The queue is emptied only after 10 seconds, so the wait has to be well above that.
    EXPECT_TRUE(service.event().wait(std::chrono::seconds(60)));
    {
        const auto seen = service.seen();
        ASSERT_EQ(seen.size(), 1u);
        // The last four bytes are the camera code with the lowest byte first: 0c000000 is 12, the
        // number after the # in the name sent.
        EXPECT_EQ(seen[0].record, QByteArray::fromHex("05040000000c000000"));
        EXPECT_FALSE(seen[0].eventSet); // the camera arrives before the event
    }

    // Names that are not the suite's events, or whose parameter is not a
    // camera code, are dropped and logged.
    for (const char* refused : {"Global\\SomeoneElsesEvent", "Global\\RefreshMovDet#12;x", "Global\\RefreshMovDet#",
                                "Global\\RefreshTableEvent# 7"})
        EXPECT_EQ(answer(client.call(11, refused)), 0) << refused;
    EXPECT_EQ(logText().count("not an event of the suite"), 4);

    // Ten names fill the queue; the eleventh is lost and told so.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(answer(client.call(11, "global\\refreshtableevent")), 0);
    EXPECT_EQ(answer(client.call(11, "Global\\RefreshTableEvent")), -1);
    EXPECT_TRUE(table->wait(std::chrono::seconds(60)));

    service.closeChannel();
    // The count is still 1, the record of camera 12. The table refreshes set their event but sent
    // nothing over the local channel.
    EXPECT_EQ(service.seen().size(), 1u); // no refresh without a camera reached the channel
    NamedEvent::unlink("Global\\RefreshTableEvent");
}

TEST_F(Lindqvar, CameraAndRecordingDirectoryAnswersUnscrambledLists)
{
    RawChannel channel(port);
    channel.rawRequests = true;
    // Without data the commands differ: 1024 and 1025 answer the word NONE, while 1027 answers
    // nothing at all.
    EXPECT_EQ(channel.call(1024, " "), "NONE");
    EXPECT_EQ(channel.call(1025, le32(0) + le32(-1)), "NONE");
    EXPECT_EQ(channel.call(1027, " "), ""); // no camera: nothing to answer

    // Two cameras; the key of Gate is its hardware address 00:40:8c:12:34:56.
    const QByteArray mac = QByteArray::fromHex("00408c123456");
    // The key is a number whose eight bytes are the six address bytes followed by two zeros.
    // Copying the bytes keeps them exactly; converting the address to a number by value would give
    // another key.
    double gateKey = 0;
    QByteArray keyBytes = mac + QByteArray(2, '\0');
    std::memcpy(&gateKey, keyBytes.constData(), sizeof gateKey);
    Sql gate("insert into ref (cod,refid,nm,brnd,mdl,ip,rtspport,num,usr,pwd) values (1,?,'Gate','AXIS','M1011','10.0.0.5',554,0,'root','TopSecret')");
    gate << gateKey;
    ASSERT_EQ(home.db.Execute(gate), 0);
    ASSERT_EQ(home.db.Execute("insert into ref (cod,refid,nm,brnd,mdl,ip,rtspport,num) values (2,7,'Hall','AXIS','M1011','10.0.0.6',554,0)"), 0);
    // The length 13 is given because the text holds zero bytes, at which it would otherwise end: 7
    // bytes for the first camera with its separator and 6 for the second. The literal is split
    // after \x01, since the 2 would otherwise be read as part of the escape.
    EXPECT_EQ(channel.call(1027, " "), QByteArray("1\0Gate\x01" "2\0Hall", 13));

    // 1026 finds the camera by its hardware address; an unknown one changes nothing.
    EXPECT_EQ(channel.call(1026, mac + QByteArray::fromHex("c0a80107")), "OK");
    EXPECT_EQ(channel.call(1026, QByteArray::fromHex("0000000000ff") + QByteArray::fromHex("01020304")), "OK");
    EXPECT_EQ(channel.call(1026, mac + QByteArray::fromHex("0102")), ""); // too short
    C_Rcd ips;
    // The condition leaves out special rows with a code of 0 or less, such as the -1 row that
    // holds a folder.
    ASSERT_EQ(ips.OpenRcd("select ip from ref where cod>0 order by cod", home.db), 0);
    EXPECT_EQ(ips["ip"].toString(), "192.168.1.7");
    ips.MoveNext();
    EXPECT_EQ(ips["ip"].toString(), "10.0.0.6");

    // Cameras are parted by the byte 1, and the name and address within one by a zero byte. The
    // address already carries the IP changed above.
    const QList<QByteArray> streams = channel.call(1024, " ").split('\x01');
    ASSERT_EQ(streams.size(), 2);
    EXPECT_EQ(streams[0], QByteArray("Gate") + '\0' + "rtsp://192.168.1.7:554/mpeg4/media.amp") << streams[0].toStdString();
    // Gate has a user and a password in the table. They must not travel in the address, since this
    // list is sent unscrambled.
    EXPECT_FALSE(streams[0].contains("root") || streams[0].contains("TopSecret"));

    // Recordings, newest first by the size of the start time (negative: UTC).
    ASSERT_EQ(home.db.Execute("insert into recs (id,camid,rectype,inittime) values (11,1,0,43000.5),"
                              "(12,2,3,-43001.25),(13,1,1,42999.0)"),
              0);
    // The id 0 asks for a list. The count may exceed the three recordings, -1 sets no limit, and 1
    // gives the newest. With an id, just that recording is returned whatever the count 0 says, and
    // an unknown one gives NONE.
    const struct {
        qint32 id;
        qint32 count;
        QList<QByteArray> ids;
    } cases[] = {{0, 5, {"12", "11", "13"}}, {0, -1, {"12", "11", "13"}}, {0, 1, {"12"}}, {11, 0, {"11"}}, {99, 0, {}}};
    for (const auto& c : cases) {
        const QByteArray reply = channel.call(1025, le32(c.id) + le32(c.count));
        if (c.ids.isEmpty()) {
            EXPECT_EQ(reply, "NONE");
            continue;
        }
        const QList<QByteArray> records = reply.split('\x01');
        ASSERT_EQ(records.size(), c.ids.size()) << reply.toStdString();
        for (qsizetype i = 0; i < records.size(); ++i) {
            const QList<QByteArray> fields = records[i].split('\0');
            ASSERT_EQ(fields.size(), 4);
            EXPECT_EQ(fields[0], c.ids[i]);
            EXPECT_FALSE(fields[2].isEmpty());
        }
    }
    // The fields are the recording's id, the name of its camera, the start time and the type.
    // Recording 12 belongs to camera 2, which is Hall, and was entered with type 3.
    const QList<QByteArray> hall = channel.call(1025, le32(12) + le32(0)).split('\0');
    EXPECT_EQ(hall[1], "Hall");
    EXPECT_EQ(hall[3], "3");
}

TEST_F(Lindqvar, CameraStreamAddressPlays)
{
    // A small RTSP server plays the camera. The alias makes it answer under the path that the
    // service puts into the address of this camera model.
    mrv::testpeers::PeerProcess camera;
    const int rtspPort = camera.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"),
                                       "--alias", "/mpeg4/media.amp=/mpeg4"});
    ASSERT_GT(rtspPort, 0);
    Sql cam("insert into ref (cod,refid,nm,brnd,mdl,ip,rtspport,num,usr,pwd) values (3,3,'Door','AXIS','M1011','127.0.0.1',?,0,'user','pass')");
    cam << rtspPort;
    ASSERT_EQ(home.db.Execute(cam), 0);
    RawChannel channel(port);
    channel.rawRequests = true;
    // There is one camera in the list, so the reply splits straight into name and address.
    const QList<QByteArray> fields = channel.call(1024, " ").split('\0');
    ASSERT_EQ(fields.size(), 2);
    QProcess probe;
    // ffprobe opens the address exactly as the service gave it and prints the codec of the stream.
    // This proves that a player can use it, which comparing the text of the address could not.
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-rtsp_transport", "tcp", "-show_entries", "stream=codec_name",
                                            "-of", "csv=p=0", QString::fromLatin1(fields[1])});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(probe.readAllStandardOutput().trimmed(), "mpeg4") << fields[1].toStdString();
}
