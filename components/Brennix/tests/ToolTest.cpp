// The mrvtool db and scramble commands, and the schema that `db init` makes,
// read back with the sqlite3 command-line shell.
#include "TestHome.h"

#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"

#include <QProcess>
#include <QSqlQuery>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <mrv/test/TestPaths.h>

using mrv::brennix::test::TestHome;

namespace {

// The exit code stays -1 unless the program ended normally, so a start failure, timeout or crash
// cannot pass for success.
struct Outcome {
    int exitCode = -1;
    QString out, err;
};

// Runs a program to its end, for at most 60 seconds. On a timeout or failed start the outcome has
// no output; the QProcess destructor kills a program that still runs.
Outcome run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The arguments go to the program without a shell in between, so quotes, blanks and SQL need no
// escaping.
Outcome tool(const QStringList& args) { return run(QString(mrv::test::program("mrvtool")), args); }
// One call may hold several statements; their rows come out in order, one line each.
Outcome sqlite(const QString& file, const QString& sql) { return run("sqlite3", {"-batch", file, sql}); }

// Every table at schema version 9 with its columns (in no particular order).
const std::map<QString, std::set<QString>>& expectedSchema()
{
    // Names are in lower case, as the queries below fold them. An empty set means that the table
    // must exist but its columns are not compared.
    static const std::map<QString, std::set<QString>> s{
        {"ref", {"cod", "refid", "nm", "nmx", "brnd", "mdl", "ip", "port", "usr", "pwd", "num", "rtm", "pth", "um",
                 "rs", "al", "wm", "wmsc", "wv", "wvl", "presetmode", "flags", "audio", "imageproc", "whenexpired",
                 "rtspport"}},
        {"refactvs", {"ccam", "nm", "actv"}},
        {"refpos", {"ccam", "nm", "x", "y", "z", "vr"}},
        {"refrgns", {"ccam", "l", "t", "w", "h"}},
        {"cxprofiles", {"camid", "comp", "flags", "fs", "nm", "qu", "remotedefault", "stream", "dispatch", "id"}},
        {"ivprofiles", {"camid", "confname", "params", "proctype", "profid"}},
        {"onvifdevices", {"uuid", "addr", "port"}},
        {"prog", {"cod", "nm", "tpe", "tms", "tme", "actv", "rtm", "wm", "wmsc", "whenexpired"}},
        {"progsem", {"cpr", "d", "tms", "tme"}},
        {"progan", {"cpr", "dates", "datee"}},
        {"progcam", {"cpr", "ccam", "pth", "wv", "wvl", "audio", "ivprofile", "actionopts", "controlopts",
                     "profileid"}},
        {"recs", {"id", "camid", "rectype", "inittime", "endtime", "duration", "cadtime", "fr", "frames", "file",
                  "wm", "rs", "nmx", "lock", "alarmid", "whenexpired"}},
        {"events", {"camid", "eventdate", "txt"}},
        {"archlocations", {"id", "nm", "path", "pwd", "usr"}},
        {"deferred", {"id", "recid", "startdate", "enddate", "when", "autoimport", "pth", "host", "port", "pwd",
                      "state", "completed", "info"}},
        {"vr", {"cod", "nm", "rgn", "tm", "rs"}},
        {"vrcam", {"cvr", "ccam", "tm", "profileid"}},
        {"rgnm", {"cod", "nm"}},
        {"rgns", {"cod", "idx", "l", "t", "r", "b"}},
        {"grpvr", {"cod", "nm", "rs", "tm"}},
        {"objgrpvr", {"codgrp", "codvr"}},
        {"maps", {"filename", "id", "nm"}},
        {"objmap", {"mapid", "objid", "objtype", "x", "y"}},
        {"desk", {"uid", "tpe", "l", "t", "w", "h", "prm", "chld", "flags"}},
        {"joystick", {"button", "action"}},
        {"netzemb", {"al", "cod", "ip", "nm", "port", "pwd", "refid", "rs", "usr", "brnd", "mdl"}},
        {"vzembin", {"id", "name", "camid", "devid", "intype", "innum", "params"}},
        {"contactid", {"id", "codcid", "desccid"}},
        {"sc", {"cod", "sc", "rtm"}},
        {"objpriv", {"idobj", "objtype", "priv", "usr"}},
        {"prms", {"nm", "val", "valb"}},
        {"lng", {"value", "file", "actv"}},
        {"supprof", {"id", "nm", "prof"}},
        {"supsms", {"cmd", "id", "mode", "nm", "processid", "smsmsg", "tlfno"}},
        {"rmtsrvrs", {"server", "url", "pwd", "port"}},
        {"procs", {}},
        {"zud", {"ccam"}},
    };
    return s;
}

// Empty lines are dropped, so no output gives an empty list and the final line break adds no
// element.
QStringList lines(const QString& text) { return text.split('\n', Qt::SkipEmptyParts); }

TEST(Tool, DbInitMakesEveryTableColumnKeyAndIndex)
{
    TestHome home;
    const QString file = home.path("shared.ddd");
    Outcome r = tool({"db", "init", file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("version=9"));

    r = sqlite(file, "select name from sqlite_master where type='table' order by name");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    std::set<QString> tables;
    for (const QString& t : lines(r.out))
        tables.insert(t);
    std::set<QString> expectedTables;
    for (const auto& [name, cols] : expectedSchema())
        expectedTables.insert(name);
    // The sets are compared as a whole, so an additional table fails the test just as a missing
    // one does.
    EXPECT_EQ(tables, expectedTables);

    for (const auto& [table, expected] : expectedSchema()) {
        r = sqlite(file, QString("select lower(name) from pragma_table_info('%1')").arg(table));
        std::set<QString> cols;
        for (const QString& c : lines(r.out))
            cols.insert(c);
        if (expected.empty()) // columns of this table are free
            continue;
        EXPECT_EQ(cols, expected) << table.toStdString();
    }
    // Removed columns stay absent.
    r = sqlite(file, "select count(*) from pragma_table_info('ref') where name in ('fs','qu','comp','stream')");
    EXPECT_EQ(r.out.trimmed(), "0");

    // Names beginning with sqlite_ are left out because SQLite itself makes such indexes for
    // primary keys and unique columns.
    r = sqlite(file, "select name || ':' || tbl_name from sqlite_master where type='index' and name not like "
                     "'sqlite_%' order by name");
    EXPECT_EQ(lines(r.out), QStringList({"cxprofiles_idx:cxprofiles", "desk_uid:desk", "objpriv_idx2:objpriv",
                                         "objpriv_idx3:objpriv", "objpriv_idx4:objpriv", "progcam_idx:progcam",
                                         "vrcam_idx:vrcam", "vzembin_idx:vzembin", "vzembin_idx2:vzembin"}));
    // Primary keys, column by column in key order.
    const std::map<QString, QString> keys{{"cxprofiles", "camid,id"}, {"archlocations", "id"}, {"grpvr", "cod"},
                                          {"objgrpvr", "codgrp,codvr"}, {"maps", "id"},
                                          {"objmap", "mapid,objid,objtype"}, {"netzemb", "cod"}, {"vzembin", "id"},
                                          {"supprof", "id"}, {"supsms", "id"}, {"vr", "cod"}, {"rgnm", "cod"}};
    for (const auto& [table, key] : keys) {
        // pk is a column's place in the primary key, counted from 1, and 0 for other columns. The
        // inner query sorts by it so that the names are joined in key order, such as
        // "mapid,objid,objtype" for objmap.
        r = sqlite(file, QString("select group_concat(name) from (select name from pragma_table_info('%1') "
                                 "where pk > 0 order by pk)").arg(table));
        EXPECT_EQ(r.out.trimmed(), key) << table.toStdString();
    }

    // The file from the first call is still there, so the same command must now fail.
    r = tool({"db", "init", file});
    EXPECT_NE(r.exitCode, 0) << "an existing file is never overwritten";
}

TEST(Tool, DbQueryAndExecPrintRowsAndResults)
{
    TestHome home;
    // No file is named, so the tool has to find the folder through MORVANE_HOME, which it inherits
    // from this process; the commands below then open vureda.ddd there.
    ASSERT_EQ(tool({"db", "init"}).exitCode, 0) << "the installation's database by default";
    const QString file = home.path("vureda.ddd");

    Outcome r = tool({"db", "exec", "--db", file, "insert into prms (nm, val) values ('PUBPORT', '900')"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.trimmed(), "result=0 rows=1");
    r = tool({"db", "query", "--db", file, "select nm, val, valb from prms"});
    EXPECT_EQ(r.exitCode, 0);
    // The first line holds the column names, and fields are separated by tabs. valb was not set
    // and prints as an empty field, hence the tab before the line break.
    EXPECT_EQ(r.out, "nm\tval\tvalb\nPUBPORT\t900\t\n");

    // A statement that fails reports in three places: exit code 1, result=-1 on standard output
    // and a message on standard error.
    r = tool({"db", "exec", "--db", file, "update nosuch set a=1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.trimmed(), "result=-1");
    EXPECT_FALSE(r.err.isEmpty());

    r = tool({"db", "info"});
    EXPECT_TRUE(r.out.contains("version=9")) << r.out.toStdString();
    r = tool({"db", "query", "--db", home.path("missing.ddd"), "select 1"});
    EXPECT_NE(r.exitCode, 0);
}

// Installers and support staff open the file with the plain sqlite3 shell,
// which knows only SQLite's own collations; the suite keeps comparing
// accented letters without case.
TEST(Tool, TheSqliteShellReadsAndWritesTheDatabaseTheSuiteMade)
{
    TestHome home;
    const QString file = home.path("vureda.ddd");
    ASSERT_EQ(tool({"db", "init", file}).exitCode, 0);
    ASSERT_EQ(tool({"db", "exec", "--db", file,
                    "insert into ref (cod, nm) values (1, 'Zoé'), (2, 'bob'), (3, 'Alice'), (4, '_hall')"})
                  .exitCode,
              0);

    // Sorting, comparing and inserting under a text key, in the shell.
    Outcome r = sqlite(file, "select nm from ref where cod >= 0 order by nm");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // This order tells NOCASE from a plain byte comparison, which would give Alice, Zoé, _hall,
    // bob. NOCASE compares letters as lower case, and the underscore (0x5F) comes before "a"
    // (0x61).
    EXPECT_EQ(lines(r.out), QStringList({"_hall", "Alice", "bob", "Zoé"}));
    // The row is written as PubPort and looked up as PUBPORT, so it is found only if the column
    // compares without case.
    r = sqlite(file, "insert into prms (nm, val) values ('PubPort', '901'); select val from prms where nm = 'PUBPORT'");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "901");
    EXPECT_NE(sqlite(file, "insert into prms (nm, val) values ('pubport', '1')").exitCode, 0) << "one key, any case";

    // The suite finds what the shell wrote, and accented letters still
    // compare and sort without case there.
    r = tool({"db", "query", "--db", file, "select val from prms where nm = 'pubPORT'"});
    EXPECT_EQ(r.out, "val\n901\n") << r.err.toStdString();
    // SQLite's own NOCASE folds only ASCII letters, so ZOÉ finds Zoé only through the suite's
    // comparison. The other three names come before "c", which makes all four rows.
    r = tool({"db", "query", "--db", file, "select nm from ref where nm = 'ZOÉ' or nm < 'c' order by nm"});
    EXPECT_EQ(r.out, "nm\n_hall\nAlice\nbob\nZoé\n") << r.err.toStdString();
    // The check also reports index entries that are out of order, so it would show if the suite
    // and the shell had sorted the keys differently.
    EXPECT_EQ(sqlite(file, "pragma integrity_check").out.trimmed(), "ok");
}

// A file made when the text columns named the suite's own collation is
// rewritten when the suite opens it: rows, keys and version unchanged.
TEST(Tool, AFileDeclaringTheOldCollationIsUpgradedWhenOpened)
{
    TestHome home;
    const QString file = home.path("old.ddd");
    {
        mrv::brennix::SqlConnection old;
        ASSERT_TRUE(old.open(file, nullptr, true));
        QSqlQuery q(old.database());
        // The old form is today's schema with only the collation name exchanged. The loop variable
        // is a copy because replace() changes it in place.
        for (QString statement : mrv::brennix::SharedDatabase::creationStatements())
            ASSERT_TRUE(q.exec(statement.replace("COLLATE NOCASE", "COLLATE MRVNOCASE"))) << statement.toStdString();
        ASSERT_TRUE(q.exec("insert into sc (cod, sc, rtm) values ('Émile', 'x', 1), ('bob', 'y', 2)"));
        ASSERT_TRUE(q.exec("insert into prms (nm, val) values ('ALMPORT', '9034')"));
        // The query is finished before its connection closes, and the block ends before the shell
        // opens the same file.
        q.finish();
        old.close();
    }
    Outcome r = sqlite(file, "select cod from sc order by cod");
    // Sorting by cod needs the collation that the shell does not know. The failure proves that the
    // file really has the old form; without it the rest of the test would show nothing.
    ASSERT_NE(r.exitCode, 0) << "the old form is out of the shell's reach";
    EXPECT_TRUE(r.err.contains("no such collation sequence")) << r.err.toStdString();

    {
        mrv::brennix::C_DBConnection conn;
        QString error;
        // Opening the file is the only step that can rewrite it; no separate upgrade command is
        // called.
        ASSERT_TRUE(conn.ADODBConnection()->open(file, &error)) << error.toStdString();
        EXPECT_EQ(mrv::brennix::SharedDatabase::detectVersion(conn), mrv::brennix::SharedDatabase::kSchemaVersion);
        QSqlQuery q(conn.ADODBConnection()->database());
        // éMILE differs from the stored Émile in the case of every letter, the accented one
        // included.
        ASSERT_TRUE(q.exec("select rtm from sc where cod = 'éMILE'"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        // The row Émile is already there, so the key of the rewritten table must refuse ÉMILE as a
        // duplicate.
        EXPECT_FALSE(q.exec("insert into sc (cod, rtm) values ('ÉMILE', 3)")) << "a user name stays one key";
        q.finish();
        conn.ADODBConnection()->close();
    }
    // The first statement counts table and index definitions that still name the old collation.
    // The shell then sorts by cod itself: É is not ASCII and its first byte is above every ASCII
    // letter, so bob comes before Émile.
    r = sqlite(file, "select count(*) from sqlite_master where sql like '%MRVNOCASE%'; "
                     "select cod || ':' || rtm from sc order by cod; select val from prms where nm = 'almport'; "
                     "pragma integrity_check");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(lines(r.out), QStringList({"0", "bob:2", "Émile:1", "9034", "ok"}));
}

} // namespace

namespace {

TEST(Tool, ScrambleEncodesAndDecodesAsHex)
{
    Outcome r = tool({"scramble", "encode", "--selector", "2", "abcd"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = lines(r.out);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0], "result=0");
    // The second line reads "hex=" and the digits; mid(4) cuts off the label.
    const QString hex = out[1].mid(4);
    // Four characters are padded to two blocks of three, so six bytes or twelve digits.
    EXPECT_EQ(hex.size(), 12);
    r = tool({"scramble", "decode", "--selector", "2", "--hex", hex});
    // The padding is not removed when decoding: 61626364 is "abcd", followed by two zero bytes.
    // value(1) gives an empty string if the line is absent, so the check fails without reading
    // past the list.
    EXPECT_EQ(lines(r.out).value(1), "hex=616263640000");
    // A selector has to fit a byte, so 300 ends with exit code 1, while an unknown action ends
    // with 2.
    EXPECT_EQ(tool({"scramble", "encode", "--selector", "300", "x"}).exitCode, 1);
    EXPECT_EQ(tool({"scramble", "sideways", "x"}).exitCode, 2);
}

} // namespace
