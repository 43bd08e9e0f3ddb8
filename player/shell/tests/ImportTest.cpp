// The import of recordings that lie on disk: which file of a set is taken,
// what the new row holds, and the cases that import nothing.
#include "TessaroFixture.h"

#include "tessaro/RecordingImporter.h"

#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "recording/RecFile.h"

using namespace mrv::player;
using test::PlayerHome;

namespace {

// Runs the importer on small sets of files that share a base name, in a temporary folder or a home
// with its own database. A test makes the files, opens the home's database through Imports,
// imports one file and then compares the outcome, the recs rows and the user-log entries. Two
// tests need no import: one checks which file of a set is chosen, the other how a path on a share
// is named.
void touch(const QString& path, const QByteArray& data = "x")
{
    QFile f(path);
    // A failed ASSERT leaves only this helper; the calling test goes on without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Holds a connection of its own to the home's database and the importer that works on it. The home
// must outlive it, because log refers to the home's list.
struct Imports {
    explicit Imports(PlayerHome& home)
        : log(home.log)
    {
        // EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
        EXPECT_TRUE(home.openConnection(db));
        // No player start runs in these tests, so the version a start would find through
        // SetVersion is set by hand.
        mrv::brennix::CGlobal().setVersion(70);
        importer.writeUserLog = home.userLogWriter();
    }
    // Takes the file by value because ImportRec may change the path it is given; a test that needs
    // the changed path calls the importer itself.
    ImportResult run(QString file, std::int32_t camera = -1, const QString& password = {}, const QString& copy = {})
    {
        return importer.ImportRec(file, camera, password, copy);
    }
    mrv::brennix::C_DBConnection db;
    // Declared after db, which must be constructed before the importer receives it.
    RecordingImporter importer{db};
    QStringList& log; // the home's user-log entries
};

TEST(TessaroImport, TheChosenFileNamesItsSetsArchiveFirst)
{
    QTemporaryDir dir;
    const auto p = [&](const char* n) { return dir.filePath(QString::fromLatin1(n)); };
    touch(p("a.dsc"));
    touch(p("a.arch"));
    touch(p("b.dsc"));
    touch(p("c.dat"));
    touch(p("d.rcm"));
    // The chosen name need not exist: b.arch is absent and gives b.dsc, and c.dsc gives c.dat. An
    // .rcm alone or a name without an extension gives an empty string, even though d.rcm is on
    // disk.
    const struct {
        const char* chosen;
        const char* resolved; // nullptr: skipped
    } cases[] = {{"a.dsc", "a.arch"}, {"b.dsc", "b.dsc"}, {"b.arch", "b.dsc"}, {"c.dsc", "c.dat"},
                 {"d.rcm", nullptr}, {"nodot", nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(RecordingImporter::Resolve(p(c.chosen)), c.resolved ? p(c.resolved) : QString()) << c.chosen;
}

TEST(TessaroImport, APathOnAShareIsNamedByTheShare)
{
    PlayerHome home;
    QFile config(home.path("config.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[Shares]\r\n\\\\nas\\rec=/mnt/nas-rec\r\n");
    // Closing writes the buffered lines out before GetUNCPath needs them.
    config.close();
    // The mount folder must match as a whole folder name: /mnt/nas-recordings begins with
    // /mnt/nas-rec but stays as it is, as does a path under no share.
    const struct {
        const char* path;
        const char* unc;
    } cases[] = {{"/mnt/nas-rec/cam1/r.dsc", "\\\\nas\\rec\\cam1\\r.dsc"},
                 {"/mnt/nas-recordings/r.dsc", "/mnt/nas-recordings/r.dsc"},
                 {"/var/rec/r.dsc", "/var/rec/r.dsc"}};
    for (const auto& c : cases)
        EXPECT_EQ(frmmain::GetUNCPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.unc)) << c.path;
}

TEST(TessaroImport, RowsFromTheRecordingReader)
{
    PlayerHome home;
    const QString dsc = home.makeRecording(QStringLiteral("r1"));
    if (dsc.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    Imports imports(home);
    // An empty table gives the id 0; a camera's own access password.
    home.exec("update ref set rs='cam-pw' where cod=2");
    // With "__none" as the password the row takes the camera's rs, here cam-pw, and not the word
    // itself.
    ImportResult r = imports.run(dsc, 2, QStringLiteral("__none"));
    ASSERT_EQ(r.outcome, ImportResult::Outcome::Row) << r.error.toStdString();
    EXPECT_EQ(r.id, 0);
    const QString other = home.makeRecording(QStringLiteral("r9"));
    r = imports.run(other);
    EXPECT_EQ(r.id, 1);
    // A set a row already names is not imported again.
    r = imports.run(dsc);
    EXPECT_EQ(r.outcome, ImportResult::Outcome::Failed);
    EXPECT_TRUE(r.error.contains("already in the database")) << r.error.toStdString();
    // An empty password leaves NULL; the name is the recording's own.
    const QString base = dsc.chopped(4);
    // The file column holds the path without its four-character extension, so r1.dsc is stored as
    // r1 in its folder.
    EXPECT_EQ(home.rows("select id,camid,rectype,frames,fr,rs,nmx,whenexpired,cadtime,file from recs order by id"),
              (QStringList{"0|2|3|10|10s|cam-pw|r1|-1|0|" + base, "1|-1|3|10|10s|NULL|r9|-1|0|" + other.chopped(4)}));
    EXPECT_EQ(home.rows("select count(*) from recs where inittime>0 and endtime>=inittime"), QStringList{"2"});
    // Three runs leave two entries: the refused duplicate writes none.
    EXPECT_EQ(imports.log, (QStringList{"5005 " + dsc, "5005 " + other}));
}

TEST(TessaroImport, CasesThatAddNoRow)
{
    PlayerHome home;
    const QString dsc = home.makeRecording(QStringLiteral("r2"));
    if (dsc.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    Imports imports(home);

    // A copy that would overwrite a file of the same name imports nothing.
    QDir(home.path("copy")).mkpath(".");
    // The three bytes of "old" let the size check at the end tell this file from a copied one.
    touch(home.path("copy/r2.dsc"), "old");
    ImportResult r = imports.run(dsc, -1, {}, home.path("copy"));
    EXPECT_EQ(r.outcome, ImportResult::Outcome::Failed);
    EXPECT_TRUE(r.error.contains("could not be copied")) << r.error.toStdString();

    // A recording the reader cannot open: reported, neither row nor entry.
    touch(home.path("rec/bad.dsc"), "not a recording");
    r = imports.run(home.path("rec/bad.dsc"));
    EXPECT_EQ(r.outcome, ImportResult::Outcome::Failed);
    EXPECT_FALSE(r.error.isEmpty());

    // Checked after both failures, so neither may have left a row behind.
    EXPECT_TRUE(home.rows("select id from recs").isEmpty());
    EXPECT_TRUE(imports.log.isEmpty());
    EXPECT_EQ(QFile(home.path("copy/r2.dsc")).size(), 3) << "the file in the way was overwritten";
}

TEST(TessaroImport, ACopyIsImportedFromItsNewFolder)
{
    PlayerHome home;
    const QString dsc = home.makeRecording(QStringLiteral("r3"));
    if (dsc.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    Imports imports(home);
    QDir(home.path("copy")).mkpath(".");
    QString file = dsc;
    // Called directly, not through run, to see the path ImportRec writes back into file.
    const ImportResult r = imports.importer.ImportRec(file, -1, {}, home.path("copy"));
    ASSERT_EQ(r.outcome, ImportResult::Outcome::Row) << r.error.toStdString();
    EXPECT_EQ(file, home.path("copy/r3.dsc"));
    EXPECT_EQ(home.rows("select file from recs"), QStringList{home.path("copy/r3")});
    // Every file of the set went along.
    const QStringList source = QDir(home.path("rec")).entryList({"r3.*"}, QDir::Files);
    // The source folder is listed after the import, so a set that was moved instead of copied
    // would fail too. Both lists come sorted by name, QDir's default.
    EXPECT_EQ(QDir(home.path("copy")).entryList({"r3.*"}, QDir::Files), source);
}

TEST(TessaroImport, ASetWithItsRecAndRcmComesBackWithItsCamera)
{
    PlayerHome home;
    const QString dsc = home.makeRecording(QStringLiteral("own"));
    if (dsc.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString base = dsc.chopped(4);
    // The 2 and the 1 return below as rectype and wm; a set without a .rec gets rectype 3 in the
    // test of plain rows.
    ASSERT_TRUE(mrv::recording::WriteRECFile(base + ".rec", 0, QStringLiteral("Front door"), 2, 1, {}, 0, -1));
    mrv::brennix::C_DBCam cam;
    cam.Nm = QStringLiteral("Gate");
    cam.Brand = QStringLiteral("AXIS");
    cam.ip = QStringLiteral("10.0.0.9");
    cam.Port = 80;
    cam.num = 1;
    ASSERT_EQ(cam.SaveToFile(base + ".rcm"), 0);
    Imports imports(home);
    // No camera is given (-1), so the name Gate in the joined row has to come from the .rcm.
    const ImportResult r = imports.run(dsc, -1, QStringLiteral("ignored"));
    ASSERT_EQ(r.outcome, ImportResult::Outcome::RecImport) << r.error.toStdString();
    EXPECT_EQ(r.frames, 10);
    // The row from the .rec (type, name, watermark), the camera from the .rcm.
    EXPECT_EQ(home.rows(QStringLiteral("select r.rectype,r.nmx,r.wm,c.nm from recs r join ref c on c.cod=r.camid "
                                       "where r.id=%1")
                            .arg(r.id)),
              QStringList{"2|Front door|1|Gate"});
    EXPECT_EQ(imports.log, QStringList{"5005 " + dsc});
}

} // namespace
