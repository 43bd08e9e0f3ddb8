// The schema updater on real database files of every older version, made
// from the base database and the steps (`mrvtool db init --schema N`), with
// hand-written rows of the kinds each step converts.
#include "CDBUpdater.h"
#include "SchemaListing.h"

#include "database/SharedDatabase.h"

#include "database/SqlConnection.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/SuiteUser.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QDir>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using mrv::brennix::SqlConnection;
using mrv::ulvestad::CDBUpdater;

// Runs statements on a file; the first failure is reported.
void exec(const QString& file, const QStringList& statements)
{
    SqlConnection c;
    QString error;
    // A fatal assertion leaves only this helper; the calling test records the failure and goes on.
    ASSERT_TRUE(c.open(file, &error)) << error.toStdString();
    QSqlQuery q(c.database());
    for (const QString& s : statements)
        ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
}

// Rows of a query as "a|b|c" lines (NULL as "<null>").
QStringList rows(const QString& file, const QString& sql)
{
    // Failures to open or to query come back as a line of their own, so a comparison with the
    // expected rows fails and prints the reason, where an empty list could pass for "no rows".
    SqlConnection c;
    if (!c.openReadOnly(file))
        return {"<cannot open>"};
    QSqlQuery q(c.database());
    if (!q.exec(sql))
        return {"<error> " + q.lastError().text()};
    QStringList out;
    while (q.next()) {
        QStringList fields;
        // NULL gets a visible mark because toString() would give an empty string for it, and
        // several tests depend on telling NULL from empty text.
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        out << fields.join('|');
    }
    return out;
}

QByteArray digest(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Gives every test a temporary folder of its own, to which MORVANE_HOME points while the test
// runs. The folder goes with the fixture object, and so do the databases made in it.
class Ulvestad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ::setenv("MORVANE_HOME", home_.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override { ::unsetenv("MORVANE_HOME"); }
    QString path(const QString& name) const { return home_.filePath(name); }
    QString make(int version, const QString& name)
    {
        const QString file = path(name);
        QString error;
        // A failed creation is recorded without ending the test, as a helper that returns a value
        // cannot use ASSERT_TRUE; the path is returned either way.
        EXPECT_TRUE(CDBUpdater::createDatabase(file, version, &error)) << error.toStdString();
        return file;
    }

    QTemporaryDir home_;
};

// Rows every step converts, written the way a database of `version` holds them.
QStringList fixtureRows(int version)
{
    // The statements must fit the columns that exist at `version`: comp, stream and flags from
    // version 1, text user names and the profile and device rows from version 4. The callers'
    // range ends at 7, as version 8 no longer has the camera columns written here.
    QStringList s;
    const bool v1 = version >= 1, v4 = version >= 4;
    // Cameras 5 and 9, and a camera of imported recordings; stream settings
    // on the cameras until version 8 moves them into the profiles.
    for (const char* cam : {"5, 'Cam O''Neil', 0.5, 3, 2", "9, 'a,,b', 30, 1, 0", "-2, 'imported', 0.25, 0, 0"})
        s << QStringLiteral("insert into ref (cod, nm, um, fs, qu%1) values (%2%3)")
                 .arg(v1 ? ", comp, stream" : "", cam, v1 ? ", 40, 5" : "");
    // Camera 5 has two regions and camera 9 none, so both outcomes of the region conversion
    // appear; the region of camera -1 must not become a profile.
    s << "insert into refrgns (ccam, l, t, w, h) values (5, 10, 20, 100, 50)"
      << "insert into refrgns (ccam, l, t, w, h) values (5, 0, 0, 320, 240)"
      << "insert into refrgns (ccam, l, t, w, h) values (-1, 1, 1, 1, 1)"
      << "insert into rmtsrvrs (server, url) values ('far', 'http://far')";
    // The path holds a quote and a backslash, which must arrive unchanged, and wv is an empty
    // text, which becomes NULL only if step 4 is among the steps run.
    s << QStringLiteral("insert into progcam (cpr, ccam, pth, wv, fs, qu) values (1, 5, 'C:\\rec\\O''Neil', '', 3, 2)");
    s << QStringLiteral("insert into vrcam (cvr, ccam, tm, fs, qu) values (1, 5, 10, 3, 2)");
    // Views with whole seconds (or none) as their interval; a layout of the
    // installation's own under a built-in id, and one of the user's.
    s << "insert into vr (cod, nm, rgn, tm) values (1, 'Hall', 1, 10)"
      << "insert into vr (cod, nm, rgn, tm) values (2, 'Yard', 9, 0)"
      << "insert into rgnm (cod, nm) values (1, 'Ours')" << "insert into rgnm (cod, nm) values (9, 'Big')"
      << "insert into rgns (cod, idx, l, t, r, b) values (1, 0, 0, 0, 1, 1)"
      << "insert into rgns (cod, idx, l, t, r, b) values (9, 0, 0, 0, 1, 1)";
    // Desktops: a user number before version 4, a user name after.
    const QString uid = v4 ? "'O''Neil'" : "7";
    // The flags text has two commas in a row: it is one value, and the gap inside it must not be
    // taken for an empty one.
    s << QStringLiteral("insert into desk (uid, tpe, l%1) values (%2, 1, 10%3)")
             .arg(v1 ? ", flags" : "", uid, v1 ? ", 'a,,b'" : "");
    s << QStringLiteral("insert into desk (uid, tpe%1) values (%2, 2%3)").arg(v1 ? ", flags" : "", uid, v1 ? ", ''" : "");
    if (v4) {
        // The profiles of cameras 5 and 9 are interleaved on purpose: numbering has to restart for
        // each camera and follow the order of insertion. The device codes have a gap, so the next
        // code, 8, shows that the highest counts and not the number of rows.
        for (const char* p : {"5, 'first'", "9, 'x'", "5, 'second'", "5, 'third'", "9, 'y'"})
            s << QStringLiteral("insert into cxprofiles (camid, nm) values (%1)").arg(p);
        for (const char* d : {"1, 'one'", "2, 'two'", "7, 'seven'"})
            s << QStringLiteral("insert into netzemb (cod, nm) values (%1)").arg(d);
    }
    return s;
}

// Takes the schema listing of a newly created database as the yardstick, then upgrades a filled
// database of each older version and compares both the listing and the converted rows. Expected
// values that differ by version show which steps ran over the rows: a database made at version N
// has steps 1 to N behind it before the fixture rows go in.
TEST_F(Ulvestad, EveryOlderVersionUpgradesToTheSchemaOfANewDatabaseWithItsRows)
{
    QString error;
    ASSERT_TRUE(mrv::brennix::SharedDatabase::create(path("new.ddd"), &error)) << error.toStdString();
    const QStringList expected = mrv::ulvestad::schemaLines(path("new.ddd"), &error);
    // Two empty listings would compare equal, so one known line is demanded before the listing
    // serves as a reference.
    ASSERT_TRUE(expected.contains("table=cxprofiles column=id type=SMALLINT notnull=1 default=0 pk=2"));

    for (int version = 0; version <= 7; ++version) {
        SCOPED_TRACE("from version " + std::to_string(version));
        const QString src = make(version, QStringLiteral("v%1.ddd").arg(version));
        const QString dest = path(QStringLiteral("v%1-up.ddd").arg(version));
        // Checked before the upgrade, so that a wrongly made source is not mistaken for a failing
        // step.
        EXPECT_EQ(CDBUpdater::VersionOf(src), version);
        exec(src, fixtureRows(version));

        CDBUpdater u;
        u.setSrcFileName(src);
        u.setDestFileName(dest);
        ASSERT_EQ(u.Update(mrv::ulvestad::kLastSchemaVersion), 0) << u.lastError().toStdString();
        EXPECT_EQ(CDBUpdater::VersionOf(dest), mrv::ulvestad::kLastSchemaVersion);
        EXPECT_EQ(mrv::ulvestad::schemaLines(dest, &error), expected);
        EXPECT_EQ(rows(dest, "pragma integrity_check"), QStringList{"ok"});

        EXPECT_EQ(rows(dest, "select id, nm, path from archlocations"), QStringList{"-1|dummy|dummy"});
        // Camera -1 is not among the fixture rows; it comes with the base database. Special
        // cameras get the port as well.
        EXPECT_EQ(rows(dest, "select cod, rtspport from ref order by cod"),
                  (QStringList{"-2|554", "-1|554", "5|554", "9|554"}));
        // Before version 4 the fixture adds no devices, so the module gets code 0. At version 7 it
        // was added while the table was still empty, again 0. From 4 to 6 it follows devices 1, 2
        // and 7 and gets 8.
        EXPECT_EQ(rows(dest, "select cod, port from netzemb where nm = 'Morvane Virtual ZEMB'"),
                  QStringList{version < 4 || version == 7 ? "0|88" : "8|88"});
        // Only cameras 5 and 9 get a profile 0, not the negative ones. Rate and quality come from
        // the camera row: 3 and 2 for camera 5, 1 and 0 for camera 9. The 40 and 5 were written by
        // the fixture; at version 0 those columns did not exist yet, and 50 and 0 result.
        EXPECT_EQ(rows(dest, "select camid, id, nm, flags, fs, qu, comp, stream, dispatch from cxprofiles "
                             "where id = 0 order by camid"),
                  (QStringList{QString("5|0|Predeterminado|15|3|2|%1|0").arg(version >= 1 ? "40|5" : "50|0"),
                               QString("9|0|Predeterminado|15|1|0|%1|0").arg(version >= 1 ? "40|5" : "50|0")}));
        if (version >= 4) {
            // Ids above 0 count up per camera in insertion order: 'first', 'second', 'third'
            // become 1, 2, 3 on camera 5, and 'x', 'y' become 1, 2 on camera 9. Id 0 stays with
            // the default profile.
            EXPECT_EQ(rows(dest, "select camid, id, nm from cxprofiles where id > 0 order by camid, id"),
                      (QStringList{"5|1|first", "5|2|second", "5|3|third", "9|1|x", "9|2|y"}));
        }
        // From version 6 on, the step that converts regions has already run before the fixture
        // rows exist. Camera 5 yields its threshold 0.5 followed by both regions; camera 9 has no
        // regions and ends with "0", not with its threshold of 30.
        if (version < 6) {
            EXPECT_EQ(rows(dest, "select camid, profid, confname, params from ivprofiles order by camid"),
                      (QStringList{"5|0|Default|0.5|10,20,100,50|0,0,320,240", "9|0|Default|0"}));
        }
        // A whole number gains the suffix, 10 becoming "10S", while an interval of 0 becomes NULL.
        EXPECT_EQ(rows(dest, "select cod, nm, rgn, tm from vr order by cod"),
                  (QStringList{"1|Hall|1|10S", "2|Yard|9|<null>"}));
        // The layout stored under id 1 keeps its id and name, and the built-in layouts appear
        // around it.
        EXPECT_EQ(rows(dest, "select cod, nm from rgnm order by cod"),
                  (QStringList{"0|1x1", "1|Ours", "2|3x3", "3|4x4", "4|1+5", "5|2+8", "6|3+4", "9|Big"}));
        // Cell counts agree with the names: 3x3 has 9 cells, 4x4 has 16, 1+5 has 6, 2+8 has 10 and
        // 3+4 has 7. Layouts 1 and 9 keep the single cell they came with.
        EXPECT_EQ(rows(dest, "select cod, count(*) from rgns group by cod order by cod"),
                  (QStringList{"0|1", "1|1", "2|9", "3|16", "4|6", "5|10", "6|7", "9|1"}));
        // In the 4x4 layout, index 5 is row 1, column 1, counted from 0: from 1/4 to 2/4 in both
        // directions.
        EXPECT_EQ(rows(dest, "select l, t, r, b from rgns where cod = 3 and idx = 5"), QStringList{"0.25|0.25|0.5|0.5"});
        EXPECT_EQ(rows(dest, "select nm from ref where cod = 5"), QStringList{"Cam O'Neil"});
        // The copy of version 4 makes empty texts NULL; later ones keep them.
        const QString empty = version < 4 ? "<null>" : "";
        EXPECT_EQ(rows(dest, "select pth, wv, profileid from progcam"), QStringList{"C:\\rec\\O'Neil|" + empty + "|0"});
        // A server stored before step 1 receives 900 when the column is added; one inserted later
        // without a port ends with 0.
        EXPECT_EQ(rows(dest, "select port from rmtsrvrs"), QStringList{version < 1 ? "900" : "0"});
        // At version 0 there was no flags column, so both desktops end with NULL. User number 7
        // arrives as the text "7".
        EXPECT_EQ(rows(dest, "select uid, tpe, flags from desk order by tpe"),
                  (QStringList{QString("%1|1|%2").arg(version < 4 ? "7" : "O'Neil", version < 1 ? "<null>" : "a,,b"),
                               QString("%1|2|%2").arg(version < 4 ? "7" : "O'Neil", version < 1 ? "<null>" : empty)}));
    }

    // Version 8 keeps its views and layouts with their rows.
    const QString v8 = make(8, "v8.ddd");
    // fixtureRows does not fit this schema, so the rows are written by hand, with the interval
    // already in its "10S" form.
    exec(v8, {"insert into vr (cod, nm, rgn, tm) values (1, 'Hall', 9, '10S')",
              "insert into vrcam (cvr, ccam, tm) values (1, 5, 1)", "insert into rgnm (cod, nm) values (9, 'Big')",
              "insert into rgns (cod, idx, l, t, r, b) values (9, 0, 0, 0, 1, 1)"});
    CDBUpdater u;
    u.setSrcFileName(v8);
    u.setDestFileName(path("v8-up.ddd"));
    ASSERT_EQ(u.Update(mrv::ulvestad::kLastSchemaVersion), 0) << u.lastError().toStdString();
    EXPECT_EQ(CDBUpdater::VersionOf(u.DestFileName()), mrv::ulvestad::kLastSchemaVersion);
    EXPECT_EQ(mrv::ulvestad::schemaLines(u.DestFileName(), &error), expected);
    EXPECT_EQ(rows(u.DestFileName(), "select cod, nm, rgn, tm, (select count(*) from vrcam where cvr = vr.cod) from vr"),
              QStringList{"1|Hall|9|10S|1"});
    // No row held id 1 here, so the built-in 2x2 takes it with its 4 cells. The join lists only
    // layouts that have cells, which also shows that every expected layout has some.
    EXPECT_EQ(rows(u.DestFileName(), "select r.cod, r.nm, count(*) from rgnm r, rgns c where c.cod = r.cod "
                                     "group by r.cod order by r.cod"),
              (QStringList{"0|1x1|1", "1|2x2|4", "2|3x3|9", "3|4x4|16", "4|1+5|6", "5|2+8|10", "6|3+4|7", "9|Big|1"}));
}

// Runs Update on a table of sources, destinations and targets and checks the return value, the
// detected version, the number of messages and what is left on disk.
TEST_F(Ulvestad, TheDriverCopiesDetectsAndRefuses)
{
    const QString v8 = make(8, "v8.ddd");
    exec(v8, {"insert into prms (nm, val) values ('k', 'v')"});
    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text, not a database");
    text.close();
    const QString other = path("other.ddd");
    {
        // An empty file is a valid SQLite database without tables, so the statement below can open
        // it and add a foreign one.
        QFile empty(other);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    exec(other, {"create table t (a)"}); // SQLite, but not the suite's

    struct Case {
        const char* what;
        QString src;
        QString dest;
        int target;
        int result;
        int version;      // detected in the source
        int destVersion;  // of the destination afterwards; -1: no file
    };
    const Case cases[] = {
        {"target below the version: a copy", v8, path("copy.ddd"), 5, 0, 8, 8},
        {"empty destination", v8, QString(), 8, -1, 8, -1},
        {"a text file", path("notes.txt"), path("t1.ddd"), 8, -1, -1, -1},
        {"another program's database", other, path("t2.ddd"), 8, -1, -1, -1},
        {"a missing file (never created)", path("missing.ddd"), path("t3.ddd"), 8, -1, -1, -1},
        {"target above the last version", make(6, "v6.ddd"), path("t4.ddd"), 12, 0, 6,
         mrv::ulvestad::kLastSchemaVersion},
        {"target 5 stops at 5", make(2, "v2.ddd"), path("t5.ddd"), 5, 0, 2, 5},
    };
    // A new updater for each case, so no version or message carries over from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDBUpdater u;
        QStringList shown;
        u.setErrorHandler([&](const QString& m) { shown << m; });
        u.setSrcFileName(c.src);
        u.setDestFileName(c.dest);
        EXPECT_EQ(u.Update(static_cast<std::int16_t>(c.target)), c.result);
        EXPECT_EQ(u.Version(), c.version);
        // A failure is reported through the handler exactly once, and a success not at all.
        EXPECT_EQ(shown.size(), c.result == 0 ? 0 : 1);
        if (c.destVersion >= 0) {
            EXPECT_EQ(CDBUpdater::VersionOf(c.dest), c.destVersion);
        } else if (!c.dest.isEmpty()) {
            // A refused source must not leave a started destination behind. The empty destination
            // name is skipped, having no file to look for.
            EXPECT_FALSE(QFile::exists(c.dest));
        }
    }
    // SQLite by default creates a missing file when it opens it, so the source path is checked as
    // well.
    EXPECT_FALSE(QFile::exists(path("missing.ddd")));
    EXPECT_EQ(rows(path("copy.ddd"), "select val from prms where nm = 'k'"), QStringList{"v"});
    // Nothing but the databases is left in the folder.
    for (const QString& f : QDir(home_.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(f.startsWith('.')) << f.toStdString();

    // Without an argument, Update stops at version 5, not at the last version; the default target
    // is part of what callers rely on.
    CDBUpdater defaults;
    defaults.setSrcFileName(make(0, "v0.ddd"));
    defaults.setDestFileName(path("d.ddd"));
    EXPECT_EQ(defaults.Update(), 0);
    EXPECT_EQ(CDBUpdater::VersionOf(path("d.ddd")), 5);
}

// Holds the mutex named "dbupd" in the test, starts an upgrade on another thread, and checks that
// it makes no progress until the mutex is released.
TEST_F(Ulvestad, ASecondUpgradeWaitsForTheFirst)
{
    const QString src = make(7, "v7.ddd");
    mrv::platform::NamedMutex running("dbupd");
    ASSERT_TRUE(running.lock());
    // The async policy forces a thread of its own; a deferred call would not start until get(),
    // and wait_for would then report neither timeout nor ready.
    auto second = std::async(std::launch::async, [&] {
        CDBUpdater u;
        u.setSrcFileName(src);
        u.setDestFileName(path("up.ddd"));
        return u.Update(8);
    });
    // Whatever the machine's speed, it cannot have run while the lock is held.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // Both checks made under the lock are non-fatal on purpose. Returning early would destroy the
    // future first, and its destructor waits for a thread that is itself waiting for the lock.
    EXPECT_FALSE(QFile::exists(path("up.ddd")));
    running.unlock();
    // An upper bound only: the wait ends as soon as the upgrade does.
    ASSERT_EQ(second.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    EXPECT_EQ(second.get(), 0);
    EXPECT_EQ(CDBUpdater::VersionOf(path("up.ddd")), 8);
}

// An installation's database belongs to the suite's user and is open to its
// group; an upgrade or a copy put in its place by root keeps that, or
// neither the services nor the operators could open it afterwards. A new
// destination takes the source's access.
TEST_F(Ulvestad, AReplacedDatabaseKeepsItsOwnerGroupAndMode)
{
    // Only root can give a file to another user, so the test is skipped for others rather than
    // failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to the suite's user";
    std::string made;
    ASSERT_TRUE(mrv::platform::ensureSuiteUser(&made)) << made;
    const passwd* suite = ::getpwnam(mrv::platform::kServiceUser);
    ASSERT_NE(suite, nullptr);
    const auto give = [&](const QString& file) {
        // The encoded name is kept in a variable because both calls use a pointer into it.
        const QByteArray f = QFile::encodeName(file);
        return ::chown(f.constData(), suite->pw_uid, suite->pw_gid) == 0 && ::chmod(f.constData(), 0640) == 0;
    };
    struct Case {
        const char* what;
        std::function<bool(const QString& live)> run; // true when it succeeded
        // Compared after the run; for the upgrade into a new file this is the destination, which
        // has to take over the access of the live file.
        const char* result;                           // the file it writes, beside the live one
    };
    const Case cases[] = {
        {"an upgrade in place", [](const QString& live) {
             CDBUpdater u;
             u.setSrcFileName(live);
             u.setDestFileName(live);
             return u.Update() == 0;
         }, "live.ddd"},
        {"an upgrade into a new file", [](const QString& live) {
             CDBUpdater u;
             u.setSrcFileName(live);
             u.setDestFileName(QFileInfo(live).dir().filePath("upgraded.ddd"));
             return u.Update() == 0;
         }, "upgraded.ddd"},
        {"one step in place", [](const QString& live) {
             // RunStep works on the destination file itself, so no source is set.
             CDBUpdater u;
             u.setDestFileName(live);
             return u.RunStep(1) == 0;
         }, "live.ddd"},
        {"a copy put over the live file", [&](const QString& live) {
             const QString copy = make(8, "copy.ddd"); // root's, with the creator's mode
             return CDBUpdater::CompactDatabase(copy, live);
         }, "live.ddd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases reuse the same file names, and a file left from the previous case would hide
        // what the current one does.
        for (const QString& f : QDir(home_.path()).entryList(QDir::Files))
            QFile::remove(path(f));
        // Made at version 0, so the upgrades have steps to run and really rewrite the file.
        const QString live = make(0, "live.ddd");
        ASSERT_TRUE(give(live));
        ASSERT_TRUE(c.run(live));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path(c.result)).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, suite->pw_uid);
        EXPECT_EQ(st.st_gid, suite->pw_gid);
        // The mask removes the file type bits and leaves the permissions together with the set-id
        // and sticky bits, so an extra bit fails the test too.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

// A step that fails leaves the file it works on as it was, and an upgrade
// through it ends at the version before.
TEST_F(Ulvestad, AFailingStepLeavesThePreviousVersion)
{
    // The recursive query yields i from 1 to 32768, one profile each. Numbered from 1, the last
    // would need id 32768, one more than a SMALLINT holds (32767).
    QStringList manyProfiles{"insert into ref (cod) values (3)"};
    manyProfiles << "with recursive n(i) as (select 1 union all select i + 1 from n where i < 32768) "
                    "insert into cxprofiles (camid, nm) select 3, 'p' from n";
    struct Case {
        const char* what;
        int step;
        QStringList setup;
    };
    // Each setup puts an obstacle in the way of one step: a column or table it adds is there
    // already, a column it drops is gone, or a row cannot be converted. The user name has 26
    // letters, one above the limit; camera 4 has a region but a NULL threshold.
    const Case cases[] = {
        {"an obsolete camera column is missing", 1, {"alter table ref drop column ppptm"}},
        {"a table of map objects is there already", 2, {"create table objmap (id integer)"}},
        {"program cameras already have audio", 3, {"alter table progcam add column audio integer"}},
        {"a desktop user name longer than 25 characters", 4,
         {"insert into desk (uid, tpe) values ('abcdefghijklmnopqrstuvwxyz', 1)"}},
        {"devices already have a model", 5, {"alter table netzemb add column mdl varchar(50)"}},
        {"a camera with regions has no threshold", 6,
         {"insert into ref (cod, um) values (4, NULL)", "insert into refrgns (ccam, l) values (4, 1)"}},
        {"virtual inputs are there already", 7, {"create table vzembin (id integer)"}},
        {"a camera with more profiles than can be numbered", 8, manyProfiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Step n needs a database of version n-1, so the case for step 1 starts from version 0.
        const QString file = make(c.step - 1, QStringLiteral("s%1.ddd").arg(c.step));
        exec(file, c.setup);
        // The comparison covers the whole file byte by byte, so it also catches changes that no
        // query of the rows would show.
        const QByteArray before = digest(file);
        CDBUpdater u;
        u.setDestFileName(file);
        EXPECT_EQ(u.RunStep(c.step), -1);
        EXPECT_FALSE(u.lastError().isEmpty());
        EXPECT_EQ(digest(file), before);

        // The untouched file now serves as the source of a whole upgrade, which meets the same
        // obstacle at its first step. The destination exists afterwards but stays at the version
        // before.
        u.setSrcFileName(file);
        u.setDestFileName(path(QStringLiteral("s%1-up.ddd").arg(c.step)));
        EXPECT_EQ(u.Update(8), -1);
        EXPECT_EQ(CDBUpdater::VersionOf(u.DestFileName()), c.step - 1);
    }
    // Run on a database of version 8 the step to version 8 fails at its first change.
    CDBUpdater again;
    again.setDestFileName(make(8, "v8.ddd"));
    EXPECT_EQ(again.UpgradeToVersion8(), -1);
}

// Runs a single step on a few rows chosen for its special cases and compares one query with the
// expected lines.
TEST_F(Ulvestad, StepsConvertEdgeRows)
{
    struct Case {
        const char* what;
        int step;
        QStringList setup;
        // Sorted, or limited to a single row, so that the result has a fixed order to compare.
        const char* query;
        QStringList expected;
    };
    // Some results traced: a NULL width leaves its place empty, "10,20,,50", and camera 3 has a
    // threshold but no regions, so step 6 gives it no profile. The flags literal of six quotes is
    // a text of two quotes, not an empty one, and stays. Of the views with ids 3, 3, NULL and 1, A
    // keeps 3 and its camera, D keeps 1, and B and C get 4 and 5, following the highest id.
    // Likewise layout 'Mine' moves from 2 to 10, after 9.
    const Case cases[] = {
        {"new remote servers get the column's default port", 1,
         {"insert into rmtsrvrs (server) values ('old')"},
         "select port from rmtsrvrs", {"900"}},
        {"desktops: duplicates, NULL and empty texts, a user number", 4,
         {"insert into desk (uid, tpe, flags) values (12, 1, 'x')", "insert into desk (uid, tpe, flags) values (12, 2, '')",
          "insert into desk (uid, tpe, l, flags) values (NULL, 3, NULL, '''''')"},
         "select uid, tpe, l, flags from desk order by tpe", {"12|1|<null>|x", "12|2|<null>|<null>", "<null>|3|<null>|''"}},
        {"program cameras keep their values, an empty path becomes NULL", 4,
         {"insert into progcam (cpr, ccam, fs, pth, wv, comp, stream, audio) values (2, 5, 25, '', 'a''b', 30, 6, 1)"},
         "select cpr, ccam, fs, pth, wv, comp, stream, audio from progcam", {"2|5|25|<null>|a'b|30|6|1"}},
        {"regions: three in order, a NULL width, whole and fractional thresholds, no negative cameras", 6,
         {"insert into ref (cod, um) values (1, 0.75)", "insert into ref (cod, um) values (2, 30)",
          "insert into ref (cod, um) values (3, 1)", "insert into ref (cod, um) values (-2, 1)",
          "insert into refrgns (ccam, l, t, w, h) values (1, 10, 20, 100, 50)",
          "insert into refrgns (ccam, l, t, w, h) values (1, 0, 0, 320, 240)",
          "insert into refrgns (ccam, l, t, w, h) values (1, 5, 5, 40, 40)",
          "insert into refrgns (ccam, l, t, w, h) values (2, 10, 20, NULL, 50)",
          "insert into refrgns (ccam, l, t, w, h) values (-1, 1, 1, 1, 1)",
          "insert into refrgns (ccam, l, t, w, h) values (-2, 1, 1, 1, 1)"},
         "select camid, params from ivprofiles order by camid",
         {"1|0.75|10,20,100,50|0,0,320,240|5,5,40,40", "2|30|10,20,,50"}},
        {"the virtual I/O module follows the highest device code", 7,
         {"insert into netzemb (cod) values (1)", "insert into netzemb (cod) values (2)",
          "insert into netzemb (cod) values (7)"},
         "select cod, nm, brnd, ip, port, al from netzemb where cod = 8",
         {"8|Morvane Virtual ZEMB|MORVANE|localhost|88|0"}},
        {"a device of that model, in any case, is the module", 7,
         {"insert into netzemb (cod, nm, mdl) values (3, 'mine', 'MORVANE virtual zemb')"},
         "select cod, nm from netzemb", {"3|mine"}},
        {"no cameras: no profiles", 8, {"delete from ref"}, "select count(*) from cxprofiles", {"0"}},
        {"a camera with an analysis profile gets no other", 8,
         {"insert into ref (cod) values (4)", "insert into ivprofiles (camid, confname, params) values (4, 'mine', '1')"},
         "select camid, confname from ivprofiles", {"4|mine"}},
        {"views sharing an id or without one: the first keeps it, the others get fresh ones", 9,
         {"insert into vr (cod, nm) values (3, 'A')", "insert into vr (cod, nm) values (3, 'B')",
          "insert into vr (cod, nm) values (NULL, 'C')", "insert into vr (cod, nm) values (1, 'D')",
          "insert into vrcam (cvr, ccam, tm) values (3, 5, 1)"},
         "select cod, nm, (select count(*) from vrcam where cvr = vr.cod) from vr order by nm",
         {"3|A|1", "4|B|0", "5|C|0", "1|D|0"}},
        {"a layout stored under a built-in id gets a fresh one", 9,
         {"insert into rgnm (cod, nm) values (2, 'Mine')", "insert into rgnm (cod, nm) values (9, 'Spare')"},
         "select cod, nm from rgnm where cod >= 6 order by cod", {"6|3+4", "9|Spare", "10|Mine"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = make(c.step - 1, "edge.ddd");
        exec(file, c.setup);
        CDBUpdater u;
        u.setDestFileName(file);
        ASSERT_EQ(u.RunStep(c.step), 0) << u.lastError().toStdString();
        EXPECT_EQ(CDBUpdater::VersionOf(file), c.step);
        EXPECT_EQ(rows(file, c.query), c.expected);
        // The next case makes its database under the same name, possibly at another version.
        QFile::remove(file);
    }
}

TEST(UlvestadText, EmptyValuesToNullKeepsItsContract)
{
    // Both forms of an empty value, a pair of quotes and nothing at all between commas, become
    // NULL, while the other values keep their places.
    EXPECT_EQ(CDBUpdater::EmptyValuesToNull("(1,'',2,,3)"), "(1,NULL,2,NULL,3)");
    EXPECT_EQ(CDBUpdater::EmptyValuesToNull("(1,'a',2)"), "(1,'a',2)");
}

} // namespace
