// The import of recordings that lie on disk: which file of a set is taken,
// what the new row holds, and the cases that import nothing.
#include "TessaroTestHome.h"

#include "tessaro/RecordingImporter.h"

#include "database/CGlobal.h"

using namespace mrv::player;
using test::PlayerHome;

namespace {

void touch(const QString& path, const QByteArray& data = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

struct Imports {
    explicit Imports(const PlayerHome& home)
    {
        QString error;
        db.ADODBConnection()->open(home.dbPath(), &error);
        mrv::brennix::CGlobal().setVersion(70);
        importer.writeUserLog = [this](std::int32_t id, const QString& text) { log << QStringLiteral("%1 %2").arg(id).arg(text); };
        importer.recImport = [this](const QString& file) { recImports << file; };
    }
    ImportResult run(QString file, std::int32_t camera = -1, const QString& password = {}, const QString& copy = {})
    {
        return importer.ImportRec(file, camera, password, copy);
    }
    mrv::brennix::C_DBConnection db;
    RecordingImporter importer{db};
    QStringList log;
    QStringList recImports;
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
    const struct {
        const char* chosen;
        const char* resolved; // nullptr: skipped
    } cases[] = {{"a.dsc", "a.arch"}, {"b.dsc", "b.dsc"}, {"b.arch", "b.dsc"}, {"c.dsc", "c.dat"},
                 {"d.rcm", nullptr}, {"nodot", nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(RecordingImporter::Resolve(p(c.chosen)), c.resolved ? p(c.resolved) : QString()) << c.chosen;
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
    ImportResult r = imports.run(dsc, 2, QStringLiteral("__none"));
    ASSERT_EQ(r.outcome, ImportResult::Outcome::Row) << r.error.toStdString();
    EXPECT_EQ(r.id, 0);
    r = imports.run(dsc);
    EXPECT_EQ(r.id, 1);
    // An empty password leaves NULL; the name is the recording's own.
    const QString base = dsc.chopped(4);
    EXPECT_EQ(home.rows("select id,camid,rectype,frames,fr,rs,nmx,whenexpired,cadtime,file from recs order by id"),
              (QStringList{"0|2|3|10|10s|cam-pw|r1|-1|0|" + base, "1|-1|3|10|10s|NULL|r1|-1|0|" + base}));
    EXPECT_EQ(home.rows("select count(*) from recs where inittime>0 and endtime>=inittime"), QStringList{"2"});
    EXPECT_EQ(imports.log, (QStringList{"5005 " + dsc, "5005 " + dsc}));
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
    touch(home.path("copy/r2.dsc"), "old");
    ImportResult r = imports.run(dsc, -1, {}, home.path("copy"));
    EXPECT_EQ(r.outcome, ImportResult::Outcome::Failed);
    EXPECT_TRUE(r.error.contains("could not be copied")) << r.error.toStdString();

    // A recording the reader cannot open: reported, neither row nor entry.
    touch(home.path("rec/bad.dsc"), "not a recording");
    r = imports.run(home.path("rec/bad.dsc"));
    EXPECT_EQ(r.outcome, ImportResult::Outcome::Unreadable);

    // A set with its .rec and .rcm goes to the orphan-recording importer.
    touch(home.path("rec/r2.rec"), QByteArray(80, ' '));
    touch(home.path("rec/r2.rcm"));
    r = imports.run(dsc);
    EXPECT_EQ(r.outcome, ImportResult::Outcome::RecImport);
    EXPECT_EQ(imports.recImports, QStringList{dsc});

    EXPECT_TRUE(home.rows("select id from recs").isEmpty());
    EXPECT_EQ(imports.log, QStringList{"5005 " + dsc});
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
    const ImportResult r = imports.importer.ImportRec(file, -1, {}, home.path("copy"));
    ASSERT_EQ(r.outcome, ImportResult::Outcome::Row) << r.error.toStdString();
    EXPECT_EQ(file, home.path("copy/r3.dsc"));
    EXPECT_EQ(home.rows("select file from recs"), QStringList{home.path("copy/r3")});
    // Every file of the set went along.
    const QStringList source = QDir(home.path("rec")).entryList({"r3.*"}, QDir::Files);
    EXPECT_EQ(QDir(home.path("copy")).entryList({"r3.*"}, QDir::Files), source);
}

} // namespace
