// The shared database file, the connection and the recordset on a real
// SQLite file.
#include "TestHome.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/CGlobal.h"
#include "database/SharedDatabase.h"
#include "database/Variant.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/SuiteUser.h"
#include "mrv/platform/SiteFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QtEndian>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace mrv::brennix;
using mrv::brennix::test::TestHome;

namespace {

// Gives each test a new database file and an open connection to it, so the tests need not clean up
// and cannot see each other's rows.
class Db : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = home.path("vureda.ddd");
        QString error;
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a file
        // that was not made.
        ASSERT_TRUE(SharedDatabase::create(file, &error)) << error.toStdString();
        QString openError;
        ASSERT_TRUE(conn.ADODBConnection()->open(file, &openError)) << openError.toStdString();
    }
    // For statements that must succeed: a failure is recorded with the connection's error text,
    // but the test goes on. Returns the number of rows changed.
    int exec(const Sql& sql)
    {
        std::int32_t rows = -1;
        const int r = conn.Execute(sql, &rows);
        EXPECT_EQ(r, 0) << conn.lastError().toStdString();
        return rows;
    }

    // Declared first and so destroyed last, after the connection to the file inside it.
    TestHome home;
    QString file;
    C_DBConnection conn;
};

TEST_F(Db, NewDatabaseIsAtTheCurrentVersionWithItsSpecialRowsAndPrivatePermissions)
{
    EXPECT_EQ(SharedDatabase::detectVersion(conn), 9);
    // Only the bits for other users are tested; the group may have access.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);

    C_Rcd r;
    // The row with cod -1 is made with the file; a missing one would show as values that are not
    // -1 and 554.
    ASSERT_EQ(r.OpenRcd("select whenexpired, rtspport from ref where cod=-1", conn), 0);
    EXPECT_EQ(r["whenexpired"].toInt(), -1);
    EXPECT_EQ(r["rtspport"].toInt(), 554);
    ASSERT_EQ(r.OpenRcd("select cod, brnd, port, al from netzemb where mdl='morvane virtual zemb'", conn), 0);
    ASSERT_FALSE(r.RECEOF());
    EXPECT_EQ(r["brnd"].toString(), "MORVANE");
    EXPECT_EQ(r["port"].toInt(), 88);
    ASSERT_EQ(r.OpenRcd("select nm, path from archlocations where id=-1", conn), 0);
    EXPECT_EQ(r["path"].toString(), "dummy");

    QString error;
    EXPECT_FALSE(SharedDatabase::create(file, &error)) << "an existing file must not be overwritten";
}

TEST_F(Db, ColumnDefaultsApplyToNewRows)
{
    // Leaves id at its default 0. The same statement further down would make the pair (3, 0) a
    // second time, while the last one uses id 1 so that only the 300, above 255, can be at fault.
    exec("insert into cxprofiles (camid) values (3)");
    exec("insert into vzembin (id) values (1)");
    exec("insert into events (txt) values ('x')");
    C_Rcd r;
    ASSERT_EQ(r.OpenRcd("select comp, id, dispatch, nm from cxprofiles", conn), 0);
    EXPECT_EQ(r["comp"].toInt(), 50);
    EXPECT_EQ(r["id"].toInt(), 0);
    EXPECT_EQ(r["nm"].toString(), "");
    ASSERT_EQ(r.OpenRcd("select camid, devid from vzembin", conn), 0);
    EXPECT_EQ(r["camid"].toInt(), -1);
    EXPECT_EQ(r["devid"].toInt(), -1);
    ASSERT_EQ(r.OpenRcd("select camid, eventdate from events", conn), 0);
    EXPECT_EQ(r["camid"].toInt(), 0);
    // The key of connection profiles holds: a second profile 0 for camera 3 is refused.
    EXPECT_EQ(conn.Execute("insert into cxprofiles (camid) values (3)"), -1);
    // Byte columns take byte values only.
    EXPECT_EQ(conn.Execute("insert into cxprofiles (camid, id, fs) values (3, 1, 300)"), -1);
}

// SQLite's own NOCASE, upper and LIKE fold only the letters A to Z, so É and é are equal here only
// because the connection brings its own comparison and functions.
TEST_F(Db, TextComparesWithoutCaseForAccentedLettersToo)
{
    exec(Sql("insert into sc (cod, rtm) values (?, ?)") << QString("Émile") << 1);
    exec(Sql("insert into sc (cod, rtm) values (?, ?)") << QString("bob") << 2);
    exec(Sql("insert into sc (cod, rtm) values (?, ?)") << QString("Zoé") << 3);
    C_Rcd r;
    ASSERT_EQ(r.OpenRcd(Sql("select rtm from sc where cod=?") << QString("éMILE"), conn), 0);
    ASSERT_FALSE(r.RECEOF());
    EXPECT_EQ(r[0].toInt(), 1);
    ASSERT_EQ(r.OpenRcd("select cod from sc where upper(cod)='ZOÉ'", conn), 0);
    EXPECT_FALSE(r.RECEOF());
    // Case is folded but accents are not, so "e%" does not find Émile. The _ takes one character,
    // not one of the two bytes of É. In "b!%" the percent sign is a literal one, so bob does not
    // match.
    const struct {
        const char* pattern;
        int matches;
    } likes[] = {{"émile", 1}, {"%É%", 2}, {"_mile", 1}, {"e%", 0}, {"%", 3}, {"zo_", 1}, {"b!%", 0}};
    for (const auto& l : likes) {
        ASSERT_EQ(r.OpenRcd(Sql("select count(*) from sc where cod like ? escape '!'") << QString(l.pattern), conn), 0);
        EXPECT_EQ(r[0].toInt(), l.matches) << l.pattern;
    }
    // A user name is one user whatever its case.
    EXPECT_EQ(conn.Execute(Sql("insert into sc (cod, rtm) values (?, 0)") << QString("ÉMILE")), -1);
    // Plain byte order would give Zoé, bob, Émile, and NOCASE would put Émile last; here É sorts
    // among the letters E.
    ASSERT_EQ(r.OpenRcd("select cod from sc order by cod asc", conn), 0);
    QStringList order;
    for (; !r.RECEOF(); r.MoveNext())
        order << r["COD"].toString();
    EXPECT_EQ(order, QStringList({"bob", "Émile", "Zoé"}));
}

TEST_F(Db, ExecuteBindsValuesAndCountsRows)
{
    // Put into the statement as it stands, this value would end the literal and drop a table.
    // Bound, it is stored and found again as plain text.
    const QString tricky = "O'Brien'); drop table sc; --";
    exec(Sql("insert into prms (nm, val) values (?, ?)") << QString("A") << tricky);
    exec(Sql("insert into prms (nm, val) values (?, ?)") << QString("B") << QString("x"));
    // Without a where clause it changes both rows, so the count 2 also shows that a new file has
    // no other rows in prms.
    EXPECT_EQ(exec("update prms set valb='1'"), 2);
    C_Rcd r;
    ASSERT_EQ(r.OpenRcd(Sql("select nm from prms where val=?") << tricky, conn), 0);
    EXPECT_EQ(r["nm"].toString(), "A");

    // The 77 must be replaced even though the statement fails, so a caller never takes an old
    // count for a result.
    std::int32_t rows = 77;
    EXPECT_EQ(conn.Execute("update nosuchtable set x=1", &rows), -1);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(conn.Execute(Sql("update prms set val=? where nm=?") << 1), -1) << "a missing value is an error";
}

TEST_F(Db, ConnectionSharingStateAndRemoteMode)
{
    C_DBConnection second;
    // Both objects now hold the same underlying connection, so closing through one closes it for
    // the other, and conn does not open it again by itself.
    second.setADODBConnection(conn.ADODBConnection());
    EXPECT_EQ(second.state(), 1);
    second.CloseDB();
    EXPECT_EQ(conn.state(), 0);
    EXPECT_EQ(conn.Execute("delete from prms"), -1);

    C_DBConnection fresh;
    EXPECT_EQ(fresh.state(), 0) << "an unopened connection is created on first use";

    C_DBConnection remote;
    remote.setRemote(true);
    remote.setRemoteHost("127.0.0.1");
    // Nothing is expected to listen on port 1, so each remote call fails at connecting.
    remote.setRemotePort(1);
    std::int32_t rows = 5;
    EXPECT_EQ(remote.Execute("delete from prms", &rows), -1);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(remote.state(), 0);
    // Closing a connection that was never made must do no harm.
    remote.CloseDB();
    C_Rcd r;
    EXPECT_EQ(r.OpenRcd("select 1", remote), -1);
    EXPECT_TRUE(r.RECEOF());
}

// A program that reads (a backup, a long report) must not hold the service's
// writes off meanwhile: the reader keeps the state of its start, the writer
// commits without waiting.
TEST_F(Db, AReaderInTheMiddleOfItsReadDoesNotHoldOffAWriter)
{
    QSqlQuery read(conn.ADODBConnection()->database());
    ASSERT_TRUE(read.exec("begin"));
    // A plain begin takes no snapshot yet; this first select fixes the state the reader sees, so
    // it has to run before the writer's insert.
    ASSERT_TRUE(read.exec("select count(*) from prms") && read.next());
    const int before = read.value(0).toInt();
    // Ends the statement but not the transaction, so the reader still holds its snapshot.
    read.finish();

    // A second connection of its own, as one connection would share the reader's transaction. With
    // a rollback journal the reader's lock would make this write fail; with a write-ahead log it
    // does not.
    SqlConnection writer;
    QString error;
    ASSERT_TRUE(writer.open(file, &error)) << error.toStdString();
    QSqlQuery write(writer.database());
    // No waiting at all: a writer that had to wait for the reader fails.
    ASSERT_TRUE(write.exec("pragma busy_timeout=0"));
    EXPECT_TRUE(write.exec("insert into prms (nm, val) values ('written', 'while read')"))
        << write.lastError().text().toStdString();

    ASSERT_TRUE(read.exec("select count(*) from prms") && read.next());
    EXPECT_EQ(read.value(0).toInt(), before) << "the reader keeps the state it started with";
    read.finish();
    ASSERT_TRUE(read.exec("commit"));
    // The commit gave up the snapshot, so a new select sees the written row.
    ASSERT_TRUE(read.exec("select count(*) from prms") && read.next());
    EXPECT_EQ(read.value(0).toInt(), before + 1);
}

// The log and its index beside the file are shared like the file itself by
// the suite's user and the operators: the suite's modes and group whatever
// the umask of the program that made them.
TEST(DbFiles, TheLogBesideTheFileHasTheSuitesModesWhateverTheUmask)
{
    std::string error;
    // Only root can create the suite's user or give files to its group, so the group is checked,
    // and *group read, in that case alone.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_TRUE(mrv::platform::ensureSuiteUser(&error)) << error;
    }
    const auto group = mrv::platform::suiteGroup();
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "a file that kept the old journal" : "a new file");
        TestHome home;
        const QString file = home.path("vureda.ddd");
        QString message;
        ASSERT_TRUE(SharedDatabase::create(file, &message)) << message.toStdString();
        // Takes the file back to a rollback journal. The block closes this connection, so the open
        // below has to bring in the log anew.
        if (existing) {
            SqlConnection c;
            ASSERT_TRUE(c.open(file, &message)) << message.toStdString();
            ASSERT_TRUE(QSqlQuery(c.database()).exec("pragma journal_mode=delete"));
        }
        // This umask would strip all rights of group and others from files made during open. It
        // holds for the whole process, so it is restored before the ASSERT, which could leave the
        // function.
        const mode_t old = ::umask(0077);
        SqlConnection c;
        const bool opened = c.open(file, &message);
        ::umask(old);
        ASSERT_TRUE(opened) << message.toStdString();
        // Writes to the log while c stays open; SQLite removes both side files when the last
        // connection closes.
        ASSERT_TRUE(QSqlQuery(c.database()).exec("insert into prms (nm, val) values ('a', 'b')"));
        for (const char* suffix : {"-wal", "-shm"}) {
            struct stat st {};
            // lstat does not follow a link, so the mode is that of the entry itself.
            ASSERT_EQ(::lstat(QFile::encodeName(file + suffix).constData(), &st), 0) << suffix;
            // The mask 07777 takes in the set-id and sticky bits too, so the mode must match
            // exactly.
            EXPECT_EQ(st.st_mode & 07777, mrv::platform::kSiteFileMode) << suffix;
            if (root) {
                EXPECT_EQ(st.st_gid, *group) << suffix;
            }
        }
    }
}

TEST_F(Db, RecordsetWalksRowsByNameAndNumber)
{
    // Three rows with x = 0, 10 and 20 and a Null in vr.
    for (int i = 0; i < 3; ++i)
        exec(Sql("insert into refpos (ccam, nm, x, vr) values (1, ?, ?, ?)") << QString("p%1").arg(i) << i * 10
             << QVariant());
    C_Rcd r;
    ASSERT_EQ(r.OpenRcd("select nm, x, vr from refpos order by x", conn), 0);
    EXPECT_EQ(r.RecordCount(), 3);
    EXPECT_EQ(r.FieldsCount(), 3);
    EXPECT_EQ(r.FieldName(1), "x");
    // Three fields have the numbers 0 to 2. Asking for the name of field 3 throws, while reading a
    // value by a wrong number gives Empty.
    EXPECT_THROW(r.FieldName(3), mrv::platform::ComError);
    EXPECT_EQ(r.state().toInt(), 1);
    int seen = 0;
    for (; !r.RECEOF(); r.MoveNext(), ++seen) {
        EXPECT_EQ(r["NM"].toString(), QString("p%1").arg(seen));
        EXPECT_EQ(r[1].toInt(), seen * 10);
        // Null is the content of a cell; Empty means there is no such cell, be it for an unknown
        // name or a number out of range.
        EXPECT_TRUE(isNullVariant(r["vr"]));
        EXPECT_TRUE(isEmptyVariant(r["nosuchfield"]));
        EXPECT_TRUE(isEmptyVariant(r[7]));
    }
    EXPECT_EQ(seen, 3);
    // Past the last row a read gives Empty, but a further MoveNext throws. MoveFirst leads back to
    // the rows.
    EXPECT_TRUE(isEmptyVariant(r["nm"]));
    EXPECT_THROW(r.MoveNext(), mrv::platform::ComError);
    r.MoveFirst();
    EXPECT_FALSE(r.RECEOF());
    EXPECT_EQ(r["nm"].toString(), "p0");
    r.CloseRcd();
    EXPECT_EQ(r.state().toInt(), 0);
    EXPECT_TRUE(isEmptyVariant(r["nm"]));

    // A failed query leaves no result; the next query works as on a fresh object.
    EXPECT_EQ(r.OpenRcd("select nosuchcolumn from refpos", conn), -1);
    ASSERT_EQ(r.OpenRcd("select count(*) as n from refpos", conn), 0);
    EXPECT_EQ(r["n"].toInt(), 3);
}

// LIKE is reachable by any query of a remote client, so no pattern may make
// it backtrack without end: a pattern of many % over 64 KB ends (at once).
TEST_F(Db, LikeMatchesEveryPatternWithoutRunningAway)
{
    C_Rcd r;
    // A matcher that tries every position for every % would need some power of 65536 steps for
    // these patterns; the first one is the worst, as it has to fail.
    const QString longText = QString(65536, QLatin1Char('a'));
    // In "abcab" the first "ab" is not at the end, so "%ab" has to try again from a later place.
    // "a%c_" fails on "abc" because no character is left for the _.
    const struct {
        QString text;
        QString pattern;
        int match;
    } cases[] = {
        {longText, "%a%a%a%a%a%b", 0},
        {longText + "b", "%a%a%a%a%a%b", 1},
        {longText, "%a%a%a%a%a%a_", 1},
        {"abcab", "%ab", 1},
        {"abcab", "a%c%%b", 1},
        {"abc", "a%c_", 0},
        {"a%c", "a!%c", 1},
        {"abc", "a!%c", 0},
        {"ab!", "ab!", 1}, // an escape character at the end stands for itself
        {"", "%", 1},
        {"", "_", 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(r.OpenRcd(Sql("select ? like ? escape '!'") << c.text << c.pattern, conn), 0) << c.pattern.toStdString();
        EXPECT_EQ(r[0].toInt(), c.match) << c.text.left(20).toStdString() << " like " << c.pattern.toStdString();
    }
    // As the built-in LIKE, a pattern beyond 50000 bytes is refused.
    EXPECT_NE(r.OpenRcd(Sql("select 'a' like ?") << QString(50001, QLatin1Char('%')), conn), 0);
}

// The engine's tokenizer function gives the address of its code and, with
// two arguments, makes the program call through a pointer the statement
// gives; extensions load code. A statement of the file (a trigger) runs on
// every program's connection, so none of them offers these.
TEST_F(Db, NoConnectionHandsOutOrTakesCodeAddresses)
{
    C_Rcd r;
    // A refused statement leaves r[0] Empty; should one succeed, the message shows what it gave
    // out.
    for (const char* sql : {"select hex(fts3_tokenizer('simple'))", "select fts3_tokenizer('evil', x'4141414141414141')",
                            "select load_extension('/nonexistent/libevil.so')"})
        EXPECT_NE(r.OpenRcd(sql, conn), 0) << sql << " gave " << r[0].toString().toStdString();
    // No tokenizer of this name is registered, so the table cannot be made.
    EXPECT_NE(conn.Execute("create virtual table v using fts3(a, tokenize=evil)"), 0);
    // The full-text tables of the engine's own tokenizers stay usable.
    EXPECT_EQ(conn.Execute("create virtual table w using fts3(a)"), 0) << conn.lastError().toStdString();
}

TEST_F(Db, LocalResultAboveThe16BitRowCountOverflows)
{
    exec("create table big (n INTEGER)");
    // Fills in 1 to 32768, one row more than a signed 16-bit count can hold (32767). Opening still
    // works; asking for the count is what throws.
    exec("with recursive c(i) as (select 1 union all select i+1 from c where i < 32768) "
         "insert into big select i from c");
    C_Rcd r;
    ASSERT_EQ(r.OpenRcd("select n from big", conn), 0);
    EXPECT_THROW(r.RecordCount(), mrv::platform::ComError);
}

// Remote result sets --------------------------------------------------------

class ResultSet {
public:
    // Builds the bytes of a remote result: field count, count word, names, then cells of a type
    // byte and a value. The calls chain, so a result reads in the order of its bytes.
    ResultSet(std::int16_t fields, std::int16_t count) { add<std::int16_t>(fields).add<std::int16_t>(count); }
    template <typename V>
    ResultSet& add(V v)
    {
        // The width comes from V alone, so callers name the type: add<std::int16_t>(1) appends 01
        // 00, a bare add(1) would append four bytes.
        char b[sizeof(V)];
        qToLittleEndian<V>(v, b);
        data.append(b, sizeof(V));
        return *this;
    }
    // A name is a 16-bit length and its bytes, without a type byte; a text cell has the type 8 in
    // front.
    ResultSet& name(const QByteArray& n) { return add<std::int16_t>(n.size()).bytes(n); }
    ResultSet& bytes(const QByteArray& b)
    {
        data.append(b);
        return *this;
    }
    ResultSet& text(const QByteArray& t) { return add<std::uint8_t>(8).add<std::int16_t>(t.size()).bytes(t); }
    ResultSet& i32(std::int32_t v) { return add<std::uint8_t>(3).add<std::int32_t>(v); }
    QByteArray data;
};

TEST(RemoteResult, DecodesEveryCellType)
{
    // 12 counts cells, not rows: with 2 fields that is 6 rows.
    ResultSet rs(2, 12);
    rs.name("nm").name("V");
    rs.text("caf\xe9").add<std::uint8_t>(1);                                 // text (Windows-1252), Null
    rs.add<std::uint8_t>(2).add<std::int16_t>(-2).i32(70000);               // 16-bit, 32-bit
    rs.add<std::uint8_t>(4).add<float>(1.5f).add<std::uint8_t>(5).add<double>(2.25);
    // Type 11 takes any byte but 0 as true, here 7. Type 17 is an unsigned byte, so 200 must not
    // come out negative.
    rs.add<std::uint8_t>(11).add<std::uint8_t>(7).add<std::uint8_t>(17).add<std::uint8_t>(200);
    rs.add<std::uint8_t>(255).add<std::int16_t>(2).bytes("\x01\x02").add<std::uint8_t>(255).add<std::int16_t>(0);
    rs.text("").text("z");
    C_Rcd r;
    ASSERT_TRUE(r.DecodeResult(rs.data));
    EXPECT_EQ(r.RecordCount(), 6);
    // The byte E9 must be read as é, and the name "nm" found whatever the case.
    EXPECT_EQ(r["NM"].toString(), QString("café"));
    EXPECT_TRUE(isNullVariant(r["v"]));
    r.MoveNext();
    // The type is checked besides the value, as a 16-bit cell must not be widened on decoding.
    EXPECT_EQ(r[0].typeId(), QMetaType::Short);
    EXPECT_EQ(r[0].toInt(), -2);
    EXPECT_EQ(r[1].toInt(), 70000);
    r.MoveNext();
    EXPECT_EQ(r[0].toFloat(), 1.5f);
    EXPECT_EQ(r[1].toDouble(), 2.25);
    r.MoveNext();
    EXPECT_EQ(r[0].toBool(), true);
    EXPECT_EQ(r[1].typeId(), QMetaType::UChar);
    EXPECT_EQ(r[1].toInt(), 200);
    r.MoveNext();
    EXPECT_EQ(r[0].toByteArray(), QByteArray("\x01\x02"));
    EXPECT_EQ(r[1].typeId(), QMetaType::Int) << "an empty byte array stands for the number 0";
    EXPECT_EQ(r[1].toInt(), 0);
    r.MoveNext();
    // The first of these two moves reaches the sixth row, the second goes past it.
    r.MoveNext();
    EXPECT_TRUE(r.RECEOF());
    EXPECT_TRUE(isEmptyVariant(r[0]));
    r.MoveNext(); // a decoded result raises nothing past its end
    r.MoveFirst();
    EXPECT_FALSE(r.RECEOF());
}

TEST(RemoteResult, CountWordCarriesCellsOrRows)
{
    // A positive word counts cells: 32700 / 3 = 10900 rows. 20000 rows would be 60000 cells, too
    // many for 16 bits, so the word is then -1 - rows = -20001.
    struct Case {
        std::int16_t count;
        int rows;
    } cases[] = {{32700, 10900}, {-20001, 20000}, {6, 2}, {3, 1}};
    for (const Case& c : cases) {
        ResultSet rs(3, c.count);
        rs.name("a").name("b").name("c");
        for (int i = 0; i < 3 * c.rows; ++i)
            rs.i32(i);
        C_Rcd r;
        ASSERT_TRUE(r.DecodeResult(rs.data)) << c.count;
        EXPECT_EQ(r.RecordCount(), c.rows) << c.count;
        for (int i = 1; i < c.rows; ++i)
            r.MoveNext();
        // The cells are numbered from 0 through the rows, so the last one holds 3 * rows - 1, for
        // example 32699. A wrong step between rows would show here.
        EXPECT_EQ(r["c"].toInt(), 3 * c.rows - 1) << c.count;
        r.MoveNext();
        EXPECT_TRUE(r.RECEOF());
    }
}

TEST(RemoteResult, MalformedResultsFail)
{
    auto oneText = [](int len) {
        ResultSet rs(1, 1);
        rs.name("t").text(QByteArray(len, 'x'));
        return rs.data;
    };
    ResultSet longName(1, 1);
    longName.name(QByteArray(81, 'n')).i32(1);
    ResultSet badType(1, 1);
    // The eight bytes of the value are all there, so only the type 7 can be the reason for the
    // refusal.
    badType.name("t").add<std::uint8_t>(7).add<double>(1.0);
    ResultSet cutValue(1, 1);
    // Type 3 needs four bytes and only two follow.
    cutValue.name("t").add<std::uint8_t>(3).add<std::int16_t>(1);
    // Announces three cells and delivers two.
    ResultSet endedEarly(1, 3);
    endedEarly.name("t").i32(1).i32(2);
    // A field count of -1 stands for a failure at the server; read as a row count, the -1 beside
    // it would mean 0 rows.
    ResultSet error(-1, -1);
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"text of 2049 bytes", oneText(2049)}, {"field name of 81 bytes", longName.data},
        {"date cell", badType.data},           {"value cut off", cutValue.data},
        {"fewer cells than announced", endedEarly.data}, {"server error", error.data},
    };
    for (const auto& c : cases) {
        C_Rcd r;
        EXPECT_FALSE(r.DecodeResult(c.data)) << c.what;
        EXPECT_TRUE(r.RECEOF()) << c.what;
        EXPECT_EQ(r.RecordCount(), 0) << c.what;
    }
    C_Rcd ok;
    // The longest text allowed, one byte below the refused 2049.
    EXPECT_TRUE(ok.DecodeResult(oneText(2048)));

    C_Rcd none;
    // No fields and no rows is a valid, empty result and decodes, unlike the server error above.
    ASSERT_TRUE(none.DecodeResult(ResultSet(0, 0).data));
    EXPECT_TRUE(none.RECEOF());
    EXPECT_EQ(none.RecordCount(), 0);
    EXPECT_EQ(none.FieldsCount(), 0);
}

// A forged header of 65 KB announces 32767 fields x 32767 rows, about a
// thousand million cells: the client must refuse it, not set aside room
// for them (tens of GiB).
TEST(RemoteResult, ForgedCountsAreRefusedWithoutRoomForThem)
{
    // The word -32768 means -1 + 32768 = 32767 rows. An empty name takes just its two length
    // bytes, so the header is 4 + 65534 bytes.
    ResultSet rs(32767, -32768);
    for (int i = 0; i < 32767; ++i)
        rs.name("");
    // Two cells are all that follows, so the announced counts can be seen to be false from the
    // size of the data.
    rs.i32(1).i32(2);
    C_Rcd r;
    EXPECT_FALSE(r.DecodeResult(rs.data));
    EXPECT_TRUE(r.RECEOF());
    EXPECT_EQ(r.RecordCount(), 0);
}

TEST_F(Db, ResultFileRoundTripKeepsNamesCellsAndRows)
{
    // Both dates are exact in binary (halves and quarters), so they can be compared without a
    // tolerance after the round trip.
    exec("insert into events (camid, eventdate, txt) values (-1, 45000.5, 'naïve ''x''')");
    exec("insert into events (camid, eventdate, txt) values (7, -45001.25, NULL)");
    C_Rcd r;
    ASSERT_EQ(r.OpenRcd("select camid, eventdate, txt from events order by camid", conn), 0);
    const QString path = home.path("result.rcd");
    ASSERT_EQ(r.SaveRcdToFile(path), 0);

    C_Rcd loaded;
    ASSERT_EQ(loaded.LoadRcdFromFile(path), 0);
    EXPECT_EQ(loaded.RecordCount(), 2);
    EXPECT_EQ(loaded.FieldName(2), "txt");
    EXPECT_FALSE(loaded.RECEOF());
    EXPECT_EQ(loaded["camid"].toInt(), -1);
    EXPECT_EQ(loaded["eventdate"].toDouble(), 45000.5);
    EXPECT_EQ(loaded["txt"].toString(), "naïve 'x'");
    loaded.MoveNext();
    EXPECT_EQ(loaded["eventdate"].toDouble(), -45001.25);
    // The Null must come back as Null and not as an empty text.
    EXPECT_TRUE(isNullVariant(loaded["txt"]));

    // The file layout: F, names, cell count, variant records.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(qFromLittleEndian<std::int16_t>(bytes.constData()), 3);
    // The literal is split because \x00 would otherwise take the "ca" of "camid" as further hex
    // digits.
    EXPECT_EQ(bytes.mid(2, 7), QByteArray("\x05\x00" "camid", 7));

    // A file without fields loads nothing.
    QFile empty(home.path("empty.rcd"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // A field count of 0 followed by four more zero bytes.
    empty.write(QByteArray("\x00\x00\x00\x00\x00\x00", 6));
    empty.close();
    // loaded still held two rows from before; a failed load must clear them and not leave the old
    // result in place.
    EXPECT_EQ(loaded.LoadRcdFromFile(empty.fileName()), -1);
    EXPECT_TRUE(loaded.RECEOF());
    EXPECT_EQ(loaded.RecordCount(), 0);
    EXPECT_EQ(loaded.LoadRcdFromFile(home.path("missing.rcd")), -1);
}

TEST(Sql, RendersValuesAsEscapedLiterals)
{
    // A QVariant without a value is NULL, but one holding a null QString is the empty text. Dates
    // become days since 1899-12-30, so noon of 1900-01-01 is 2.5.
    const struct {
        QVariant value;
        const char* literal;
    } cases[] = {
        {QVariant(), "NULL"},
        {QVariant(QString()), "''"},
        {QVariant(QString("it's")), "'it''s'"},
        {QVariant(42), "42"},
        {QVariant(qlonglong(-9000000000)), "-9000000000"},
        {QVariant(0.5), "0.5"},
        {QVariant(true), "1"},
        {QVariant(QByteArray("\x01\xff", 2)), "X'01ff'"},
        {QVariant(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), "2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sql::literal(c.value).toStdString(), c.literal);
    // A question mark inside quotes is no placeholder, so the two values go to a and b, and the
    // third placeholder, left without a value, stays as it is.
    Sql q("select '?' from t where a=? and \"b?\"=? and c=?");
    q << QString("x'y") << 3;
    EXPECT_EQ(q.render().toStdString(), "select '?' from t where a='x''y' and \"b?\"=3 and c=?");
}

TEST(CGlobalTest, ValuesAreOncePerProcess)
{
    CGlobal a;
    // The values 0 and -1 are those of a process in which nobody has set them yet, so this test
    // relies on no earlier one leaving others behind.
    EXPECT_EQ(a.Version(), 0);
    EXPECT_EQ(a.UserTZIndex(), -1);
    a.setVersion(70);
    a.setRevision(63);
    a.setUserTZIndex(12);
    CGlobal b;
    EXPECT_EQ(b.Version(), 70);
    EXPECT_EQ(b.Revision(), 63);
    EXPECT_EQ(b.UserTZIndex(), 12) << "a second object must not reset the time zone";
    // Puts the starting values back, as they outlive both objects and would reach later tests.
    b.setVersion(0);
    b.setRevision(0);
    b.setUserTZIndex(-1);
}

} // namespace
