// mrvtool recs on an installation: the list as root and as an operator,
// lock with a refused id, and the protection check of a recording's files.
#include "BrowserFixture.h"

#include "browser/mdl_wm.h"

#include "recording/CActiveRecording.h"

#include <QDir>

namespace mrv::player::test {
namespace {

TEST(RecsTool, ListLockAndProtection)
{
    BrowserHome home;
    home.addUser(QStringLiteral("eva"), QStringLiteral("Eva-Password-1"), (1 << 6) | (1 << 22) | (1 << 7));
    home.exec("insert into recs (id,camid,rectype,inittime,endtime,\"lock\",whenexpired) values "
              "(1,1,0,46000.5,46000.6,0,-1),(2,2,1,46001.5,null,0,-1)");
    const QString db = home.dbPath();
    const auto root = home.tool({"recs", "list", "--db", db});
    ASSERT_EQ(root.code, 0) << root.err.toStdString();
    const QStringList lines = root.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("id=1 type=0 camera=Camera 1 start=")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("end= lock=0")) << lines[1].toStdString();
    const auto eva = home.tool({"recs", "list", "--db", db, "--user", "eva"});
    EXPECT_EQ(eva.out.count("id="), 1) << "type 1 is not hers";
    // She lacks the lock right; root locks 1 and is refused the unknown 9.
    // Any id refused fails the command, so that a script sees it.
    const auto hers = home.tool({"recs", "lock", "--db", db, "--user", "eva", "--ids", "1"});
    EXPECT_TRUE(hers.out.contains("refused=1"));
    EXPECT_EQ(hers.code, 1);
    const auto locked = home.tool({"recs", "lock", "--db", db, "--ids", "1,9"});
    EXPECT_TRUE(locked.out.contains("done=1\nrefused=9")) << locked.out.toStdString();
    EXPECT_EQ(locked.code, 1);
    // The locked recording and the unknown one are refused a delete, each
    // with its reason.
    const auto kept = home.tool({"recs", "delete", "--db", db, "--ids", "1,9"});
    EXPECT_EQ(kept.out, "done=\nrefused=1,9\nreason.1=" + mrv::lang::mdl_ml::GetTextOrEnglish(29952) +
                            "\nreason.9=the list does not show it to this user\n")
        << kept.err.toStdString();
    EXPECT_EQ(kept.code, 1);
    EXPECT_EQ(home.rows("select \"lock\" from recs where id=1"), QStringList{"1"});
    EXPECT_EQ(home.tool({"recs", "list", "--db", db, "--select", "id=1;"}).out.count("lock=1"), 1);
    // The text is the event text, as in the search pane: a row per matching
    // event of the recording's camera or of every camera; the name pattern
    // is the recording's or its camera's name.
    home.exec("insert into events (camid,eventdate,txt) values (1,46000.55,'door open'),(-1,46000.56,'door shut'),"
              "(2,46000.57,'door open'),(1,46000.58,'window')");
    const auto doors = home.tool({"recs", "list", "--db", db, "--text", "door*"});
    EXPECT_EQ(doors.out.count("id=1 "), 2) << doors.out.toStdString() << doors.err.toStdString();
    EXPECT_EQ(doors.out.count("id="), 2);
    EXPECT_EQ(home.tool({"recs", "list", "--db", db, "--text", "door"}).out.count("id="), 0) << "the whole text";
    EXPECT_EQ(home.tool({"recs", "list", "--db", db, "--name", "camera 2"}).out.count("id=2 "), 1);
    // A condition the list cannot take is an error, not an empty list.
    for (const char* select : {"1=1", "id=1 or 1=1", "nm=x"}) {
        const auto refused = home.tool({"recs", "list", "--db", db, "--select", select});
        EXPECT_NE(refused.code, 0) << select;
        EXPECT_TRUE(refused.err.contains("--select")) << refused.err.toStdString();
    }

    // A password on the command line is refused; from standard input it checks.
    const QString base = writeRecording(home.path(QStringLiteral("rec")), mdl_wm::KeyOf("Wm-Secret-1"), 3);
    EXPECT_NE(home.tool({"recs", "wm", "--file", base, "--password", "Wm-Secret-1"}).code, 0);
    const auto ok = home.tool({"recs", "wm", "--file", base, "--password", "-"}, "Wm-Secret-1\n");
    EXPECT_EQ(ok.out, "result=ok\nmatched=3\n") << ok.err.toStdString();
    const auto bad = home.tool({"recs", "wm", "--file", base, "--password", "-"}, "Wrong-pw\n");
    EXPECT_EQ(bad.out, "result=altered\nmatched=0\n");
    // By id: only a recording stored with the mark is checked.
    home.exec(mrv::brennix::Sql("update recs set \"file\"=?, wm=1 where id=1") << base + ".dsc");
    EXPECT_EQ(home.tool({"recs", "wm", "--db", db, "--id", "1", "--password", "-"}, "Wm-Secret-1\n").out,
              "result=ok\nmatched=3\n");
    home.exec("update recs set wm=0 where id=1");
    const auto plain = home.tool({"recs", "wm", "--db", db, "--id", "1", "--password", "-"}, "Wm-Secret-1\n");
    EXPECT_NE(plain.code, 0);
    EXPECT_TRUE(plain.err.contains("not protected")) << plain.err.toStdString();

    // A copy whose range ends before it starts is refused and writes nothing.
    const QString dest = home.path(QStringLiteral("copies"));
    ASSERT_TRUE(QDir().mkpath(dest));
    const auto reversed = home.tool({"recs", "copy", "--db", db, "--id", "1", "--dest", dest, "--from",
                                     "2026-01-01T10:00:05", "--to", "2026-01-01T10:00:01"});
    EXPECT_NE(reversed.code, 0);
    EXPECT_TRUE(reversed.err.contains("--from lies after --to")) << reversed.err.toStdString();
    EXPECT_TRUE(QDir(dest).isEmpty());
}

} // namespace
} // namespace mrv::player::test
