// The search for orphan recordings on folders of fixture files, and the
// round trip through mrvtool on a real recording.
#include "mrvrecovery/OrphanSearch.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"
#include "recording/RecFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <mrv/test/TestPaths.h>

namespace search_test {

namespace bt = mrv::brennix;
using mrv::recovery::OrphanRecording;
using mrv::recovery::OrphanSearch;

// Makes missing parent folders first and writes one byte, so the file is never empty. The ASSERT
// leaves only this helper, not the calling test.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Every test gets its own temporary folder and a newly created database in it, so rows added by
// one test cannot hide recordings in another.
class Search : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        QString error;
        ASSERT_TRUE(bt::SharedDatabase::create(home_.filePath("vureda.ddd"), &error)) << error.toStdString();
        ASSERT_TRUE(conn_.ADODBConnection()->open(home_.filePath("vureda.ddd"), &error)) << error.toStdString();
    }
    // Searches with the fixture's database and returns paths relative to the home folder. Sorting
    // makes the comparison independent of the order in which folders are walked.
    QStringList found(const QString& folder)
    {
        OrphanSearch s(conn_.ADODBConnection()->database());
        QStringList out;
        for (const OrphanRecording& r : s.RefreshRecordingsManual(folder))
            out << QDir(home_.path()).relativeFilePath(r.folder + r.name) + r.ext;
        out.sort();
        return out;
    }
    // Adds a row that makes a file known to the database. The id is the highest one plus 1, so the
    // first row in an empty table gets 1.
    void listed(const QString& file)
    {
        QSqlQuery q(conn_.ADODBConnection()->database());
        q.prepare("insert into recs (id, camid, file) values ((select coalesce(max(id), 0) + 1 from recs), 1, ?)");
        q.addBindValue(file);
        ASSERT_TRUE(q.exec());
    }

    // Declared before the connection, so it is destroyed after it: the database is closed before
    // its folder is deleted.
    QTemporaryDir home_;
    bt::C_DBConnection conn_;
};

TEST_F(Search, DescriptorsWithAnIndexAndOlderSetsAreFoundOnceEach)
{
    const QString r = home_.filePath("rec");
    // One case per base name: a has a plain index, b is an older set without a descriptor, d has
    // no index, e has numbered files only, f has both a descriptor and a .dat, and the rest try a
    // dotted name, a subfolder and hidden entries.
    for (const char* f : {"a.dsc", "a.hhh", "a.txt", "b.hhh", "b.dat", "c.x.dsc", "c.x.hhh", "d.dsc", "e.dsc",
                          "e.h00002", "e.d00002", "f.dsc", "f.hhh", "f.dat", "sub/g.dsc", "sub/g.hhh",
                          ".hidden/h.dsc", ".hidden/h.hhh", ".i.dsc", ".i.hhh"})
        touch(r + "/" + f);
    // f appears once, as its descriptor and not also as f.dat. Hidden files and folders are passed
    // over.
    EXPECT_EQ(found(r), QStringList({"rec/a.dsc", "rec/b.dat", "rec/e.dsc", "rec/f.dsc", "rec/sub/g.dsc"}));

    // The time is the creation of the index file found.
    const auto one = OrphanSearch::CheckRecordingFile(r, "e.dsc");
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->ext, ".dsc");
    EXPECT_EQ(one->time, mrv::recovery::CreationTime(r + "/e.h00002"));
    EXPECT_FALSE(OrphanSearch::CheckRecordingFile(r, "d.dsc").has_value());
    // Unlike d.dsc, this one does have an index beside it; the dot inside the base name is what
    // rules it out.
    EXPECT_FALSE(OrphanSearch::CheckRecordingFile(r, "c.x.dsc").has_value());

    // A row hides a recording of its own folder and name only.
    listed(r + "/A.dsc");
    listed(home_.filePath("elsewhere/b.dat"));
    listed("f.dsc"); // no folder: hides nothing
    // a.dsc is gone although its row says A.dsc, so names are compared without regard to case.
    // b.dat stays because its row names another folder.
    EXPECT_EQ(found(r), QStringList({"rec/b.dat", "rec/e.dsc", "rec/f.dsc", "rec/sub/g.dsc"}));
    // Named through a link to its folder, the set is the same files.
    ASSERT_TRUE(QFile::link(r, home_.filePath("through")));
    listed(home_.filePath("through/e.dsc"));
    // Combines the link, a step up and a different case; the folder has to be resolved before the
    // names are compared for sub/g.dsc to be hidden.
    listed(home_.filePath("through/../rec/sub/G.dsc"));
    EXPECT_EQ(found(r), QStringList({"rec/b.dat", "rec/f.dsc"}));
}

TEST_F(Search, TheAutomaticSearchWalksTheProgramsFoldersAndStopsWhenAsked)
{
    const QString r = home_.filePath("rec");
    touch(r + "/a.dsc");
    touch(r + "/a.hhh");
    touch(r + "/deeper/b.dsc");
    touch(r + "/deeper/b.hhh");
    QSqlQuery q(conn_.ADODBConnection()->database());
    q.prepare("insert into progcam (cpr, pth) values (0, ?)");
    // The path column can carry more text after a tab. The folder list is expected to hold only
    // the part before it, with a slash added.
    q.addBindValue(r + "\tuser@secret");
    ASSERT_TRUE(q.exec());
    OrphanSearch s(conn_.ADODBConnection()->database());
    EXPECT_TRUE(s.LoadRecordingFolders().contains(r + "/"));
    // Stopped at the second folder: what was found stays, nothing more.
    QStringList walked;
    // The callback gets each folder before its files are examined, and false ends the walk. The
    // complete pair b in "deeper" is therefore not reported, while a, found earlier, is kept.
    const QList<OrphanRecording> got = s.RefreshRecordingsManual(r, [&](const QString& folder) {
        walked << folder;
        return !folder.endsWith("deeper/");
    });
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].name, "a");
}

// A real recording copied under a new base name: found, imported with the
// original's frames and duration; an unreadable one is reported and stays.
TEST_F(Search, ACopiedRecordingIsFoundAndImportedThroughMrvtool)
{
    const QString r = home_.filePath("rec");
    QDir().mkpath(r);
    // Static state of this process, which is why the end of the test sets it back to 0. The
    // mrvtool runs below are processes of their own.
    bt::CGlobal::setGlobalVersion(70);
    {
        bt::CActiveRecording w;
        w.setFileName((r + "/orig").toStdString());
        w.setSectionSizeLimit(16000);
        ASSERT_EQ(w.Initialize("Cam", bt::VF_JPEG, 25), 0);
        for (int i = 0; i < 60; ++i) {
            QByteArray f(2000, static_cast<char>(i));
            f[0] = '\xFF';
            f[1] = '\xD8';
            // In 100 ns units a step of 400000 is 40 ms, which matches the 25 given to Initialize.
            w.AddVideo(f, 130080996000000000LL + i * 400000LL);
        }
        ASSERT_EQ(w.finish(), 0);
    }
    bt::CRecording orig;
    ASSERT_EQ(orig.LoadRecording((r + "/orig").toStdString()), 0);
    // Takes id 1, so the import further down must produce id 2.
    listed(r + "/orig.dsc");
    // Copies every file of the set, however many there are. mid(4) drops the four letters of
    // "orig", turning "orig.dsc" into "copy.dsc".
    for (const QString& f : QDir(r).entryList({"orig.*"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(r + "/" + f, r + "/copy" + f.mid(4)));
    // Unreadable: a descriptor of nothing beside an index.
    touch(r + "/broken.dsc");
    touch(r + "/broken.hhh");

    // The protection password, when "--password -" asks for it.
    const auto tool = [&](const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        p.start(mrv::test::program("mrvtool"), QStringList{"recovery"} + args + QStringList{"--db", home_.filePath("vureda.ddd")});
        p.write(input);
        // Gives the tool end of input after the password, so a read from standard input cannot
        // wait for more.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        // Joins both output streams, so the checks find a message whichever one it was printed to.
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    };
    auto [code, out] = tool({"scan", "--folder", r});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("orphan=" + r + "/copy ext=.dsc time=")) << out.toStdString();
    EXPECT_TRUE(out.contains("orphan=" + r + "/broken ext=.dsc")) << out.toStdString();
    // The space after the name ends the match at the full base name.
    EXPECT_FALSE(out.contains("orphan=" + r + "/orig ")) << out.toStdString();

    std::tie(code, out) = tool({"import", r + "/copy.dsc", "--password", "-"}, "guard\n");
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("result=0 id=2")) << out.toStdString();
    QSqlQuery q(conn_.ADODBConnection()->database());
    ASSERT_TRUE(q.exec("select frames, duration, rs, camid, file from recs where id = 2") && q.next());
    // The copy was never described to the database, so these values must have come from its files;
    // they are compared with the original as loaded above.
    EXPECT_EQ(q.value(0).toInt(), orig.TotalFrames());
    EXPECT_EQ(q.value(1).toInt(), orig.Duration());
    EXPECT_EQ(q.value(2).toString(), "guard");
    EXPECT_EQ(q.value(3).toInt(), -1);
    // Stored without an extension, yet the scan below must still recognise copy.dsc as listed.
    EXPECT_EQ(q.value(4).toString(), r + "/copy");
    // Ends the open select before another process uses the same database.
    q.finish();
    std::tie(code, out) = tool({"scan", "--folder", r});
    EXPECT_FALSE(out.contains("/copy ")) << out.toStdString();

    std::tie(code, out) = tool({"import", r + "/broken.dsc"});
    EXPECT_NE(code, 0);
    EXPECT_TRUE(out.contains("result=-1 id=-1")) << out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(r + "/broken.dsc") && QFileInfo::exists(r + "/broken.hhh"));
    bt::CGlobal::setGlobalVersion(0);
}

} // namespace search_test
