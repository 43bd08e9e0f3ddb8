// Recordings made by the recording writer, read back from their files alone
// and imported into a real shared database.
#include "mrvrecovery/CRecDSC.h"
#include "mrvrecovery/CRecImport.h"

#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/DateValue.h"
#include "database/SharedDatabase.h"
#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"
#include "recording/RecFile.h"
#include "recording/TimeHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>

#include <sqlite3.h>

#include <array>
#include <vector>

namespace {

namespace bt = mrv::brennix;
using mrv::recovery::CRecDSC;
using mrv::recovery::CRecImport;

constexpr std::int64_t kFrameTicks = 400000; // 40 ms
constexpr int kFramesPerSection = 8;
constexpr std::int64_t kStart = 130080996000000000LL; // 2013-03-15 10:00:00

QByteArray frame(int seed)
{
    QByteArray f(2000, static_cast<char>(seed));
    f[0] = '\xFF';
    f[1] = '\xD8';
    return f;
}

double dayOf(std::int64_t ft) { return bt::modTimeFuncs::FileTimeToDate(ft).date; }

class Recovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ::setenv("MORVANE_HOME", QFile::encodeName(home_.path()).constData(), 1);
        QDir(home_.path()).mkpath("rec");
        QDir(home_.path()).mkpath("registry");
        bt::CGlobal::setGlobalVersion(70); // the programs set their own version at start
        QString error;
        ASSERT_TRUE(bt::SharedDatabase::create(home_.filePath("vureda.ddd"), &error)) << error.toStdString();
        ASSERT_TRUE(conn_.ADODBConnection()->open(home_.filePath("vureda.ddd"), &error)) << error.toStdString();
    }
    void TearDown() override
    {
        bt::modUTC::SetForTests(std::nullopt);
        bt::CGlobal::setGlobalVersion(0);
        conn_.ADODBConnection()->close();
        ::unsetenv("MORVANE_HOME");
    }

    // A finished recording of `frames` frames at 25 per second, with a
    // text entry at frames 1, 9 ... when `text`, its .rec and its .rcm.
    QString record(const QString& name, int frames, bool utc = false, bool text = false)
    {
        bt::modUTC::SetForTests(utc);
        const QString base = home_.filePath("rec/" + name);
        bt::CActiveRecording w;
        w.setFileName(base.toStdString());
        w.setSectionSizeLimit(kFramesPerSection * 2000);
        EXPECT_EQ(w.Initialize("Cam", bt::VF_JPEG, 25), 0);
        if (text)
            w.InitializeText(true);
        for (int i = 0; i < frames; ++i) {
            w.AddVideo(frame(i), kStart + i * kFrameTicks);
            if (text && i % kFramesPerSection == 1) {
                EXPECT_EQ(w.AddText("  event " + QByteArray::number(i) + "  ", kStart + i * kFrameTicks), 0);
            }
        }
        EXPECT_EQ(w.finish(), 0);
        EXPECT_TRUE(mrv::recording::WriteRECFile(base + ".rec", 41400.5, "  Front door ", 2, 1, "", 0, 3));
        bt::C_DBCam cam;
        cam.Nm = "Door";
        cam.Brand = "AXIS";
        cam.ip = "10.0.0.9";
        cam.Port = 80;
        cam.num = 1;
        EXPECT_EQ(cam.SaveToFile(base + ".rcm"), 0);
        return base;
    }
    QVariantList recsRow(int id)
    {
        QSqlQuery q(conn_.ADODBConnection()->database());
        q.prepare("select camid, rectype, inittime, endtime, duration, cadtime, fr, frames, file, wm, rs, nmx, "
                  "whenexpired from recs where id = ?");
        q.addBindValue(id);
        QVariantList out;
        if (q.exec() && q.next())
            for (int i = 0; i < 13; ++i)
                out << q.value(i);
        return out;
    }

    // Rows of recs, of cameras made by imports and of events.
    std::array<int, 3> counts()
    {
        QSqlQuery q(conn_.ADODBConnection()->database());
        if (!q.exec("select (select count(*) from recs), (select count(*) from ref where cod < -1), "
                    "(select count(*) from events)") ||
            !q.next())
            return {-1, -1, -1};
        return {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
    }
    void exec(const QString& sql)
    {
        QSqlQuery q(conn_.ADODBConnection()->database());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }

    QTemporaryDir home_;
    bt::C_DBConnection conn_;
};

TEST_F(Recovery, TheReaderTakesTimesFramesAndRateFromTheDescriptorAndTheRestFromTheRecFile)
{
    const QString base = record("a", 20);
    bt::CRecording rec;
    ASSERT_EQ(rec.LoadRecording(base.toStdString()), 0);
    CRecDSC d;
    d.setFileName(base);
    ASSERT_EQ(d.ReadFiles(), 0);
    EXPECT_EQ(d.Extension, ".dsc");
    EXPECT_EQ(d.TotalFrames, 20);
    EXPECT_EQ(d.FPS0, 25);
    EXPECT_EQ(d.FPS1, 's');
    EXPECT_DOUBLE_EQ(d.StartDate, dayOf(rec.StartTime()));
    EXPECT_DOUBLE_EQ(d.EndDate, dayOf(rec.EndTime()));
    EXPECT_FALSE(d.UTC);
    EXPECT_EQ(d.nmx, "Front door");
    EXPECT_EQ(d.rectype, 2);
    EXPECT_EQ(d.Wm, 1);
    EXPECT_EQ(d.WhenExpired, 3);
    EXPECT_DOUBLE_EQ(d.CadDate, 41400.5);
    EXPECT_FALSE(d.Archived);
    EXPECT_FALSE(d.HasText);
    // A hidden marker counts as absent; a visible one is read.
    QFile(base + ".rec").copy(home_.filePath("rec/.a.arch"));
    ASSERT_EQ(d.ReadFiles(), 0);
    EXPECT_FALSE(d.Archived);
    QFile(base + ".rec").copy(base + ".arch");
    ASSERT_EQ(d.ReadFiles(), 0);
    EXPECT_TRUE(d.Archived);
    // Without its .rec the recording cannot be listed.
    QFile::remove(base + ".rec");
    EXPECT_EQ(d.ReadFiles(), -1);
}

TEST_F(Recovery, AnUnfinishedDescriptorTakesItsEndFromTheNewestTimedIndexEntry)
{
    const QString base = record("b", 20); // sections of 8, 8 and 4 frames
    bt::CRecording rec;
    ASSERT_EQ(rec.LoadRecording(base.toStdString()), 0);
    ASSERT_EQ(rec.sectionCount(), 3);
    const QString lastIndex = base + ".h00002";
    // No end in the header, and the last three entries of the newest
    // section without a time (written, never stamped).
    {
        QFile dsc(base + ".dsc");
        ASSERT_TRUE(dsc.open(QIODevice::ReadWrite));
        ASSERT_TRUE(dsc.seek(136));
        dsc.write(QByteArray(8, '\0'));
        QFile index(lastIndex);
        ASSERT_TRUE(index.open(QIODevice::ReadWrite));
        const qint64 n = index.size() / 16;
        ASSERT_EQ(n, 4);
        for (qint64 j = n - 3; j < n; ++j) {
            index.seek(j * 16);
            index.write(QByteArray(8, '\0'));
        }
    }
    CRecDSC d;
    QStringList notes;
    d.setLog([&](const QString& t) { notes << t; });
    d.setFileName(base);
    ASSERT_EQ(d.ReadFiles(), 0);
    EXPECT_DOUBLE_EQ(d.EndDate, dayOf(kStart + 16 * kFrameTicks));
    EXPECT_EQ(d.TotalFrames, 17);
    EXPECT_TRUE(notes.contains("Wrong EndTime. Getting from hhh..."));

    // No entry with a time anywhere: reported, and every file stays.
    for (const QString& f : QDir(home_.filePath("rec")).entryList({"b.h*"}, QDir::Files)) {
        QFile index(home_.filePath("rec/" + f));
        ASSERT_TRUE(index.open(QIODevice::ReadWrite));
        index.write(QByteArray(static_cast<int>(index.size()), '\0'));
    }
    const QStringList before = QDir(home_.filePath("rec")).entryList({"b.*"}, QDir::Files);
    EXPECT_EQ(d.ReadFiles(), -1);
    EXPECT_EQ(QDir(home_.filePath("rec")).entryList({"b.*"}, QDir::Files), before);
    EXPECT_TRUE(notes.last().startsWith("Unable to recover recording " + base)) << notes.last().toStdString();
}

TEST_F(Recovery, ADescriptorListingMoreSectionsThanItHoldsIsReadForWhatItHolds)
{
    const QString base = record("b", 20); // sections of 8, 8 and 4 frames
    // No end in the header, so the end is looked for section by section, and
    // a section count of two million over the three items the file holds.
    // Before, every listed item was read (beyond the file: zeros) and the
    // newest one, zeros, sent the search to the first section: 28 frames.
    {
        QFile dsc(base + ".dsc");
        ASSERT_TRUE(dsc.open(QIODevice::ReadWrite));
        ASSERT_TRUE(dsc.seek(136));
        dsc.write(QByteArray(8, '\0'));
        ASSERT_TRUE(dsc.seek(150));
        const std::int32_t sections = 2000000;
        dsc.write(reinterpret_cast<const char*>(&sections), sizeof sections);
    }
    CRecDSC d;
    d.setFileName(base);
    ASSERT_EQ(d.ReadFiles(), 0);
    EXPECT_EQ(d.TotalFrames, 20);
    EXPECT_DOUBLE_EQ(d.EndDate, dayOf(kStart + 19 * kFrameTicks));
}

TEST_F(Recovery, AnOlderRecordingGetsItsRateFromItsIndex)
{
    struct Case {
        int entries;
        int seconds;
        int result;
        int rate;
    };
    const Case cases[] = {{22000, 100, 0, 220}, {50, 100, 0, 1}, {3000, 10, 0, 255}, {1, 0, -1, 0}};
    int n = 0;
    for (const Case& c : cases) {
        const QString base = home_.filePath(QString("rec/old%1").arg(n++));
        QFile hhh(base + ".hhh");
        ASSERT_TRUE(hhh.open(QIODevice::WriteOnly));
        const QDateTime t0(QDate(2009, 5, 1), QTime(8, 0));
        for (int i = 0; i < c.entries; ++i) {
            const QDateTime t = t0.addSecs(static_cast<qint64>(c.seconds) * i / std::max(1, c.entries - 1));
            hhh.write(QByteArray(8, '\0') + t.toString("yyyyMMddHHmmss").toLatin1());
        }
        hhh.close();
        QFile(home_.filePath("rec/a.rec")).remove();
        ASSERT_TRUE(mrv::recording::WriteRECFile(base + ".rec", 0, "", 1, 0, "", 0, -1));
        CRecDSC d;
        d.setFileName(base);
        EXPECT_EQ(d.ReadFiles(), c.result) << c.entries;
        if (c.result == 0) {
            EXPECT_EQ(d.Extension, ".dat");
            EXPECT_EQ(d.FPS0, c.rate) << c.entries;
            EXPECT_EQ(d.FPS1, 's');
            EXPECT_EQ(d.TotalFrames, c.entries);
            EXPECT_DOUBLE_EQ(d.StartDate, bt::toDayNumber(t0));
        }
    }
}

TEST(RecoveryNames, TheImporterDropsOnlyAnExtensionOfItsOwn)
{
    struct Case {
        const char* path;
        const char* base;
    };
    const Case cases[] = {
        {"/r/x.dsc", "/r/x"}, {"/r/x.arch", "/r/x"}, {"/r/x.h00012", "/r/x"},
        {"/r/x.abcde", "/r/x.abcde"}, {"/r/x", "/r/x"}, {"/r/a.b/c", "/r/a.b/c"},
    };
    bt::C_DBConnection conn;
    for (const Case& c : cases) {
        CRecImport imp(conn);
        imp.setFileName(c.path);
        EXPECT_EQ(imp.FileName(), QString(c.base)) << c.path;
    }
    const double start = bt::toDayNumber(QDateTime(QDate(2013, 3, 1), QTime(10, 0)));
    const double end = bt::toDayNumber(QDateTime(QDate(2013, 3, 1), QTime(11, 2, 3)));
    EXPECT_EQ(CRecImport::PackedDuration(start, end), 66051);
    EXPECT_EQ(CRecImport::PackedDuration(start, start + 32768.0 / 24), -1);
}

TEST_F(Recovery, AnImportWritesTheRowTheCameraAndTheTextEvents)
{
    const QString a = record("a", 20, true, true);
    const QString b = record("b", 12);
    CRecImport imp(conn_);
    imp.setFileName(a + ".dsc");
    ASSERT_EQ(imp.ImportRec(false), 0) << imp.lastError().toStdString();
    EXPECT_EQ(imp.NewId(), 0); // the first row of an empty table
    EXPECT_EQ(imp.CameraCode(), -3);
    EXPECT_TRUE(imp.HasText());
    CRecDSC d;
    d.setFileName(a);
    ASSERT_EQ(d.ReadFiles(), 0);
    const QVariantList row = recsRow(0);
    ASSERT_EQ(row.size(), 13);
    EXPECT_EQ(row[0].toInt(), -3);
    EXPECT_EQ(row[1].toInt(), 2);
    EXPECT_DOUBLE_EQ(row[2].toDouble(), -d.StartDate); // UTC: negative
    EXPECT_DOUBLE_EQ(row[3].toDouble(), -d.EndDateUp); // whole seconds, the last frame inside
    EXPECT_DOUBLE_EQ(row[5].toDouble(), -41400.5);
    EXPECT_EQ(row[6].toString(), "25s");
    EXPECT_EQ(row[7].toInt(), 20);
    EXPECT_EQ(row[8].toString(), a + ".dsc");
    EXPECT_TRUE(row[10].isNull());
    EXPECT_EQ(row[11].toString(), "Front door");
    EXPECT_EQ(row[12].toInt(), 3);
    {
        QSqlQuery q(conn_.ADODBConnection()->database());
        ASSERT_TRUE(q.exec("select camid, eventdate, txt from events order by rowid"));
        QStringList texts;
        while (q.next()) {
            EXPECT_EQ(q.value(0).toInt(), -3);
            EXPECT_LT(q.value(1).toDouble(), 0); // a UTC time
            texts << q.value(2).toString();
        }
        EXPECT_EQ(texts, QStringList({"event 1", "event 9", "event 17"}));
    }

    // The same camera again: no second camera; the time is local now.
    imp.setFileName(b + ".dsc");
    ASSERT_EQ(imp.ImportRec(false), 0);
    EXPECT_EQ(imp.NewId(), 1);
    EXPECT_EQ(imp.CameraCode(), -3);
    EXPECT_GT(recsRow(1)[2].toDouble(), 0);
    EXPECT_EQ(recsRow(1)[4].toInt(), 0); // 12 frames: under a second

    // Already listed: nothing written when asked to look first.
    imp.setFileName(b);
    EXPECT_EQ(imp.ImportRec(true), 0);
    EXPECT_EQ(imp.NewId(), -1);
    // A camera known by its address is used as it is.
    QSqlQuery(conn_.ADODBConnection()->database()).exec("update ref set cod = 7 where cod = -3");
    imp.setFileName(b);
    ASSERT_EQ(imp.ImportRec(false), 0);
    EXPECT_EQ(imp.CameraCode(), 7);
}

// A camera of imported recordings lists the drives (mount points) its
// recordings were found on, newest in front, each once, whole: a drive
// whose name holds another's is not taken for it.
TEST_F(Recovery, AnImportedCameraListsTheDrivesItsRecordingsWereFoundOn)
{
    const QString a = record("a", 5), b = record("b", 5), c = record("c", 5), d = record("d", 5);
    const auto pth = [this] {
        QSqlQuery q(conn_.ADODBConnection()->database());
        return q.exec("select pth from ref where cod < -1") && q.next() ? q.value(0).toString() : QString("?");
    };
    struct Step {
        QString base;
        const char* drive;
        const char* pth;
    } steps[] = {
        {a, " /media/disk/ ", "/media/disk/"},
        {b, "/media/disk2/", "/media/disk2/|/media/disk/"},
        {c, "/media/disk/", "/media/disk2/|/media/disk/"},
        {d, "/", "/|/media/disk2/|/media/disk/"},
    };
    CRecImport imp(conn_);
    for (const Step& s : steps) {
        imp.setFileName(s.base + ".dsc");
        imp.setDrive(s.drive);
        ASSERT_EQ(imp.ImportRec(true), 0) << imp.lastError().toStdString();
        EXPECT_EQ(pth(), s.pth) << s.drive;
    }
}

TEST_F(Recovery, AnUnreadableRecordingIsNotImportedAndLeavesNoCameraBehind)
{
    const QString base = record("c", 10);
    QFile::remove(base + ".rec");
    CRecImport imp(conn_);
    imp.setFileName(base + ".dsc");
    EXPECT_EQ(imp.ImportRec(false), -1);
    EXPECT_FALSE(imp.lastError().isEmpty());
    QSqlQuery q(conn_.ADODBConnection()->database());
    ASSERT_TRUE(q.exec("select (select count(*) from recs), (select count(*) from ref where cod < -1)") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toInt(), 0);
    EXPECT_TRUE(QFileInfo::exists(base + ".dsc"));
}

// A failure after the camera row of an import leaves neither the camera nor
// any row of the recording, even where nothing may be removed afterwards (a
// program that dies after its first write would not remove anything either).
TEST_F(Recovery, ACameraMadeForAnImportIsWrittenWithTheRecordingsRowsOrNotAtAll)
{
    const QString base = record("a", 20, false, true);
    exec("create trigger refuse_recs before insert on recs begin select raise(abort, 'refused'); end");
    exec("create trigger keep_cameras before delete on ref begin select raise(abort, 'kept'); end");
    CRecImport imp(conn_);
    imp.setFileName(base + ".dsc");
    EXPECT_EQ(imp.ImportRec(false), -1);
    EXPECT_TRUE(imp.lastError().contains("refused")) << imp.lastError().toStdString();
    EXPECT_EQ(counts(), (std::array<int, 3>{0, 0, 0}));

    exec("drop trigger refuse_recs");
    ASSERT_EQ(imp.ImportRec(false), 0) << imp.lastError().toStdString();
    EXPECT_EQ(imp.CameraCode(), -3); // the failed attempt's code was never taken
    EXPECT_EQ(counts(), (std::array<int, 3>{1, 1, 3}));
}

// The unique key refuses the first id, as when another writer holds it: the
// whole write, camera included, is made again with the id read anew, and
// nothing of the refused attempt stays.
TEST_F(Recovery, AnImportWhoseIdIsTakenIsWrittenAgainWhole)
{
    const QString base = record("a", 20, false, true);
    QVariant handle = conn_.ADODBConnection()->database().driver()->handle();
    ASSERT_STREQ(handle.typeName(), "sqlite3*");
    sqlite3* db = *static_cast<sqlite3* const*>(handle.data());
    // Answers 1 (taken) for the first id it is asked about, once.
    struct Taker {
        std::vector<int> asked;
    } taker;
    const auto taken = [](sqlite3_context* ctx, int, sqlite3_value** argv) {
        auto* t = static_cast<Taker*>(sqlite3_user_data(ctx));
        t->asked.push_back(sqlite3_value_int(argv[0]));
        sqlite3_result_int(ctx, t->asked.size() == 1);
    };
    ASSERT_EQ(sqlite3_create_function(db, "taken", 1, SQLITE_UTF8, &taker, taken, nullptr, nullptr), SQLITE_OK);
    exec("insert into recs (id, camid, file) values (4, 0, '/elsewhere/z.dsc')");
    exec("create trigger clash before insert on recs when taken(new.id) begin "
         "select raise(abort, 'UNIQUE constraint failed: recs.id'); end");

    CRecImport imp(conn_);
    imp.setFileName(base + ".dsc");
    ASSERT_EQ(imp.ImportRec(false), 0) << imp.lastError().toStdString();
    // The refused attempt left nothing that moved the id on.
    EXPECT_EQ(taker.asked, (std::vector<int>{5, 5}));
    EXPECT_EQ(imp.NewId(), 5);
    EXPECT_EQ(imp.CameraCode(), -3);
    EXPECT_EQ(counts(), (std::array<int, 3>{2, 1, 3}));
    exec("drop trigger clash");
    ASSERT_EQ(sqlite3_create_function(db, "taken", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr), SQLITE_OK);
}

} // namespace
