// The retention tool run as the service runs it, on a small installation
// with real recordings (made by the recording writer) and a real database.
// The oldest-first runs work on a tmpfs of 8 MiB mounted in a user and mount
// namespace of its own, so the free share moves only with what the tool
// deletes.
#include "Retention.h"
#include "RetentionLog.h"

#include "database/CGlobal.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"
#include "recording/RecordingRoots.h"
#include "recording/TimeHelpers.h"
#include "TmpfsUnit.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>
#include <QtEndian>

#include "ChildProcess.h"
#include "mrv/platform/SiteFiles.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <mrv/test/TestPaths.h>

namespace {

namespace bt = mrv::brennix;
namespace platform = mrv::platform;

constexpr std::int64_t kDay = 864000000000LL; // FILETIME ticks
constexpr std::int64_t kFrameTicks = 400000;  // 40 ms
constexpr int kFrameBytes = 16 * 1024;
constexpr int kFramesPerSection = 8; // sections of 128 KiB

QByteArray frame(int seed)
{
    QByteArray f(kFrameBytes, static_cast<char>(seed));
    f[0] = '\xFF';
    f[1] = '\xD8';
    return f;
}

double dayOf(std::int64_t ft)
{
    const bt::DateMs d = bt::modTimeFuncs::FileTimeToDate(ft);
    return d.date + d.ms / 86400000.0;
}

struct ToolRun {
    int code = -1;
    QString err;
};

class Ketterly : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ::setenv("MORVANE_HOME", QFile::encodeName(home_.path()).constData(), 1);
        QDir(home_.path()).mkpath("registry");
        QString error;
        ASSERT_TRUE(bt::SharedDatabase::create(home_.filePath("vureda.ddd"), &error)) << error.toStdString();
        ASSERT_TRUE(db_.open(home_.filePath("vureda.ddd"), &error)) << error.toStdString();
        now_ = bt::modTimeFuncs::LocalNowFileTime();
    }
    void TearDown() override
    {
        writer_.reset();
        db_.close();
        ::unsetenv("MORVANE_HOME");
    }

    // A finished recording of `sections` full sections starting `daysAgo`
    // days back; `keepOpen` leaves the writer recording.
    QString record(const QString& folder, const QString& name, double daysAgo, int sections, bool keepOpen = false)
    {
        QDir().mkpath(folder);
        const QString base = folder + "/" + name;
        auto w = std::make_unique<bt::CActiveRecording>();
        w->setFileName(base.toStdString());
        w->setSectionSizeLimit(kFramesPerSection * kFrameBytes);
        EXPECT_EQ(w->Initialize("Cam", bt::VF_JPEG, 25), 0);
        const std::int64_t start = now_ - static_cast<std::int64_t>(daysAgo * kDay);
        for (int i = 0; i < sections * kFramesPerSection; ++i)
            w->AddVideo(frame(i), start + i * kFrameTicks);
        if (keepOpen)
            writer_ = std::move(w);
        else
            EXPECT_EQ(w->finish(), 0);
        return base;
    }
    // Its recs row: expiry as a day number (negative: UTC), 0 for none.
    void row(int id, const QString& base, double cadtime, QVariant lock = 0, int whenexpired = -1)
    {
        bt::CRecording r;
        const bool open = writer_ && writer_->FileName() == base.toStdString();
        const bool loaded = !open && r.LoadRecording(base.toStdString()) == 0;
        QSqlQuery q(db_.database());
        q.prepare("insert into recs (id, camid, rectype, inittime, endtime, frames, cadtime, file, lock, whenexpired) "
                  "values (?, 1, 1, ?, ?, ?, ?, ?, ?, ?)");
        for (const QVariant& v : QVariantList{id, loaded ? dayOf(r.StartTime()) : 0.0,
                                              loaded ? dayOf(r.EndTime()) : 0.0, loaded ? r.TotalFrames() : 0,
                                              cadtime, base + ".dsc", lock, whenexpired})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
    }
    // A camera that records into `folder` (ref.pth), a recording folder of
    // config.ini as the administrator's tool adds it: the tool deletes files
    // only in such folders.
    void recordingFolder(const QString& folder)
    {
        std::string error;
        ASSERT_TRUE(bt::RecordingRoots::AddConfigured(folder.toStdString(), &error)) << error;
        QSqlQuery q(db_.database());
        q.prepare("insert into ref (cod, nm, pth) values (?, ?, ?)");
        q.addBindValue(++cameras_);
        q.addBindValue(QStringLiteral("cam%1").arg(cameras_));
        q.addBindValue(folder);
        ASSERT_TRUE(q.exec());
    }
    bool hasRow(int id)
    {
        QSqlQuery q(db_.database());
        q.prepare("select count(*) from recs where id = ?");
        q.addBindValue(id);
        const bool found = q.exec() && q.next() && q.value(0).toInt() == 1;
        q.finish(); // no read lock held while the tool runs
        return found;
    }
    ToolRun run(const QStringList& args)
    {
        QProcess p;
        p.start(QString(mrv::test::program("ketterly")), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
    QString logText() const
    {
        QString all;
        for (const QString& f : QDir(home_.filePath("log")).entryList({"Ketterly*.log"}, QDir::Files)) {
            QFile file(home_.filePath("log/" + f));
            if (file.open(QIODevice::ReadOnly))
                all += QString::fromLatin1(file.readAll());
        }
        return all;
    }
    static bool exists(const QString& base) { return QFileInfo::exists(base + ".dsc"); }
    static int sectionsOf(const QString& base)
    {
        bt::CRecording r;
        return r.LoadRecording(base.toStdString()) == 0 ? r.sectionCount() : 0;
    }

    // Runs inside the namespace (MRV_TMPFS_DIR names the mounted tmpfs).
    void oldestOnTmpfs(const QString& mount);
    void fullOnTmpfs(const QString& mount);

    QTemporaryDir home_;
    bt::SqlConnection db_;
    std::int64_t now_ = 0;
    std::unique_ptr<bt::CActiveRecording> writer_;
    int cameras_ = 0;
};

TEST_F(Ketterly, TheExpiredRunDeletesExpiredRecordingsAndKeepsLockedUnexpiredAndOpenOnes)
{
    const QString rec = home_.filePath("rec");
    const double localNow = dayOf(now_);
    const double utcNow = bt::modTimeZones::LocalToUTC(localNow);
    struct Case {
        const char* name;
        double cadtime;
        QVariant lock;
        int whenexpired;
        bool open;
        bool deleted;
    };
    const Case cases[] = {
        {"expired", localNow - 1, 0, -1, false, true},
        {"expiredUtc", -(utcNow - 0.01), 0, -1, false, true},
        {"expiredNullLock", localNow - 1, QVariant(), -1, false, true},
        {"expiredToMissingArchive", localNow - 1, 0, 3, false, false},
        {"expiredToUnmountedShare", localNow - 1, 0, 4, false, false},
        {"expiredLocked", localNow - 1, 1, -1, false, false},
        {"expiredBeingWritten", localNow - 1, 0, -1, true, false},
        {"notExpired", localNow + 1, 0, -1, false, false},
        {"notExpiredUtc", -(utcNow + 0.01), 0, -1, false, false},
        {"noExpiry", 0, 0, -1, false, false},
    };
    recordingFolder(rec);
    // An archive location on a share that has no mount point ([Shares]).
    QSqlQuery(db_.database()).exec("insert into archlocations (id, nm, path) values (4, 'nas', '\\\\nas\\gone\\arch')");
    int id = 1;
    for (const Case& c : cases)
        row(id++, record(rec, c.name, 3, 1, c.open), c.cadtime, c.lock, c.whenexpired);
    // Expired too, but in a folder no camera records into (whose name begins
    // like the recording folder's): kept, with its row.
    const QString outside = record(rec + "2", "outside", 3, 1);
    row(100, outside, localNow - 1);
    QSqlQuery(db_.database()).exec("insert into objpriv (idObj, ObjType, priv, usr) values (1, 6, 1, 'op')");

    // Recordings left that should have gone: the run failed.
    const ToolRun r = run({});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    id = 1;
    for (const Case& c : cases) {
        const QString base = rec + "/" + c.name;
        EXPECT_EQ(!exists(base), c.deleted) << c.name;
        EXPECT_EQ(!hasRow(id), c.deleted) << c.name;
        if (c.deleted) {
            EXPECT_TRUE(QDir(rec).entryList({QString(c.name) + ".*"}).isEmpty()) << c.name;
        }
        ++id;
    }
    {
        QSqlQuery q(db_.database());
        ASSERT_TRUE(q.exec("select count(*) from objpriv where idObj = 1 and ObjType = 6") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
    }
    const QString log = logText();
    EXPECT_TRUE(log.contains("Deleting expired recordings...")) << log.toStdString();
    EXPECT_TRUE(log.contains("\t! Archiving of recording " + rec + "/expiredToMissingArchive.dsc failed.")) << log.toStdString();
    EXPECT_TRUE(log.contains("\t! 2:No such file or directory \r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("\t! Archiving of recording " + rec + "/expiredToUnmountedShare.dsc failed.")) << log.toStdString();
    EXPECT_TRUE(exists(outside));
    EXPECT_TRUE(hasRow(100));
    EXPECT_TRUE(log.contains("Recording " + outside + " lies outside the recording folders")) << log.toStdString();

    // Once written to its end the open recording goes at the next run.
    ASSERT_EQ(writer_->finish(), 0);
    writer_.reset();
    EXPECT_EQ(run({}).code, 1); // the archives are still missing
    EXPECT_FALSE(exists(rec + "/expiredBeingWritten"));
    EXPECT_FALSE(hasRow(7));
}

// Recording folders stored with "##name##" placeholders are the folders
// config.ini makes of them: expired recordings there go, and a folder that
// only looks like one named before the expansion is not a recording folder.
TEST_F(Ketterly, RecordingFoldersWithPlaceholdersAreTheFoldersConfigIniNames)
{
    const QString rec = home_.filePath("rec");
    const QString elsewhere = home_.filePath("elsewhere");
    QDir().mkpath(elsewhere + "/other");
    struct Case {
        const char* folder;
        QString configured;
        bool deleted;
    };
    const Case cases[] = {
        {"plain", "##recpath##/plain", true},
        {"upper", "##RECPATH##/upper", true},
        {"login", "##recpath##/login\tuser@secret", true},
        {"noKey", "##missing##" + rec + "/noKey", true},
        {"other", "##other##/other", false}, // names elsewhere/other, not rec/other
    };
    {
        QFile ini(home_.filePath("config.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[general]\nrecpath=" + rec + "\nother= " + elsewhere + " \n[Recording]\n").toUtf8());
        int n = 0;
        for (const Case& c : cases)
            ini.write(QStringLiteral("Folder%1=%2\n").arg(++n).arg(c.configured).toUtf8());
    }
    const double localNow = dayOf(now_);
    int id = 1;
    for (const Case& c : cases) {
        row(id, record(rec + "/" + c.folder, "r", 3, 1), localNow - 1);
        // The folder a client can write into the database widens nothing.
        QSqlQuery q(db_.database());
        q.prepare("insert into progcam (cpr, ccam, pth) values (1, ?, ?)");
        q.addBindValue(id++);
        q.addBindValue(rec + "/" + c.folder);
        ASSERT_TRUE(q.exec());
    }

    EXPECT_EQ(run({}).code, 1); // "other" is kept
    id = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(!exists(rec + "/" + c.folder + "/r"), c.deleted) << c.folder;
        EXPECT_EQ(!hasRow(id++), c.deleted) << c.folder;
    }
    EXPECT_TRUE(logText().contains("Recording " + rec + "/other/r lies outside the recording folders"))
        << logText().toStdString();
}

// A client of the publishing channel may change any row: a camera's or a
// program's folder and a recording's file name. Neither makes the tool
// delete files outside the recording folders of config.ini.
TEST_F(Ketterly, FoldersNamedInTheDatabaseAllowNoDeletion)
{
    const QString rec = home_.filePath("rec");
    QDir().mkpath(rec);
    recordingFolder(rec);
    const QString victim = home_.filePath("victim");
    QDir().mkpath(victim);
    for (const char* name : {"app.key", "app.conf"}) {
        QFile f(victim + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    QSqlQuery q(db_.database());
    ASSERT_TRUE(q.exec("update ref set pth = '" + victim + "'"));
    ASSERT_TRUE(q.exec("insert into progcam (cpr, ccam, pth) values (1, 1, '" + victim + "')"));
    row(1, victim + "/app", dayOf(now_) - 1);

    EXPECT_EQ(run({}).code, 1);
    EXPECT_TRUE(QFileInfo::exists(victim + "/app.key"));
    EXPECT_TRUE(QFileInfo::exists(victim + "/app.conf"));
    EXPECT_TRUE(hasRow(1));
    EXPECT_TRUE(logText().contains("Recording " + victim + "/app lies outside the recording folders"))
        << logText().toStdString();
}

TEST_F(Ketterly, AnArchivedRecordingLeavesItsHeaderAndCopiesAndOldEventsArePurged)
{
    const QString rec = home_.filePath("rec");
    const QString archive = home_.filePath("archive");
    QDir().mkpath(archive);
    recordingFolder(rec);
    const double localNow = dayOf(now_);
    // Recorded by the recording service's camera task from the RTSP test
    // camera, with the row the service writes.
    QProcess camera;
    camera.start("/usr/bin/python3", {mrv::test::source("services/recording/camera/tests/rtsp_camera.py")});
    ASSERT_TRUE(camera.waitForStarted(5000));
    int port = 0;
    for (QDeadlineTimer deadline(30000); port == 0 && !deadline.hasExpired();) {
        if (camera.canReadLine() || camera.waitForReadyRead(200)) {
            const QByteArray line = camera.readLine().trimmed();
            if (line.startsWith("PORT="))
                port = line.mid(5).toInt();
        }
    }
    ASSERT_GT(port, 0);
    QSqlQuery q(db_.database());
    ASSERT_TRUE(q.exec(QString("insert into ref (cod, nm, brnd, mdl, ip, port, rtspport, usr, pwd, num, pth, rs, "
                               "whenexpired, wm, wmsc, rtm, flags) values (7, 'Gate', 'AXIS', "
                               "'AXIS M1065-L Network Camera', '127.0.0.1', %1, %1, 'u', 'p', 0, '%2', 'r1', 5, 0, 0, "
                               "0, 0)")
                           .arg(port)
                           .arg(rec)));
    ASSERT_TRUE(q.exec("insert into cxprofiles (camid, id, fs, qu, comp, stream, dispatch, flags) "
                       "values (7, 0, 25, 1, 50, 5, 0, 0)"));
    QProcess tool;
    tool.start(mrv::test::program("mrvtool"), {"record", "--db", home_.filePath("vureda.ddd"), "--cam", "7", "--folder", rec,
                              "--seconds", "2"});
    ASSERT_TRUE(tool.waitForFinished(180000));
    camera.kill();
    camera.waitForFinished(5000);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    ASSERT_EQ(tool.exitCode(), 0) << out.toStdString() << tool.readAllStandardError().toStdString();
    const QRegularExpressionMatch made = QRegularExpression("recid=(\\d+) frames=(\\d+) file=(\\S+)").match(out);
    ASSERT_TRUE(made.hasMatch()) << out.toStdString();
    const QString base = made.captured(3);
    const int frames = made.captured(2).toInt();
    q.prepare("update recs set id = 1, cadtime = ?, whenexpired = 5, nmx = 'Front door', lock = 0 where id = ?");
    q.addBindValue(localNow - 1);
    q.addBindValue(made.captured(1).toInt());
    ASSERT_TRUE(q.exec());
    // A recording of a camera made for imported recordings: its camera row
    // goes with its last recording; a kept recording holds its events.
    const QString imported = record(rec, "imported", 3, 1);
    row(2, imported, localNow - 1);
    const QString kept = record(rec, "kept", 2, 1);
    row(3, kept, 0);
    ASSERT_TRUE(q.exec("update recs set camid = -5 where id = 2"));
    ASSERT_TRUE(q.exec("insert into ref (cod, nm) values (-5, 'imported')"));
    q.prepare("insert into archlocations (id, nm, path) values (5, 'vault', ?)");
    q.addBindValue(archive);
    ASSERT_TRUE(q.exec());
    q.prepare("insert into events (camid, eventdate, txt) values (1, ?, ?)");
    for (const auto& [date, text] : {std::pair{localNow - 30, "old"}, std::pair{-(localNow - 1), "recent"}}) {
        q.addBindValue(date);
        q.addBindValue(text);
        ASSERT_TRUE(q.exec());
    }
    ASSERT_TRUE(q.exec("select inittime from recs where id = 1") && q.next());
    const double start = q.value(0).toDouble();
    q.finish();
    const QStringList set = QDir(rec).entryList({QFileInfo(base).fileName() + ".*"}, QDir::Files);
    ASSERT_GE(set.size(), 4);

    const ToolRun r = run({});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    QFile arch(archive + "/" + QFileInfo(base).fileName() + ".arch");
    ASSERT_TRUE(arch.open(QIODevice::ReadOnly));
    const QByteArray header = arch.readAll();
    ASSERT_EQ(header.size(), 110);
    EXPECT_EQ(qFromLittleEndian<qint32>(header.constData()), 7);
    EXPECT_EQ(header.mid(6, 50), QByteArray("Front door").leftJustified(50, ' '));
    EXPECT_EQ(qFromLittleEndian<double>(header.constData() + 56), std::abs(start));
    EXPECT_EQ(qFromLittleEndian<qint32>(header.constData() + 84), frames);
    EXPECT_EQ(header.mid(90, 20), QByteArray(20, ' '));
    for (const QString& f : set)
        EXPECT_TRUE(QFileInfo::exists(archive + "/" + f)) << f.toStdString();
    EXPECT_FALSE(exists(base));
    EXPECT_FALSE(hasRow(1));
    EXPECT_FALSE(hasRow(2));
    const QString log = logText();
    const qsizetype archived = log.indexOf("Recording " + base + ".dsc archived.");
    const qsizetype deleting = log.indexOf("Deleting recording " + base + ".dsc...");
    const qsizetype deleted = log.indexOf("Recording " + base + ".dsc deleted");
    EXPECT_EQ(log.count("\tArchiving " + base), set.size()) << log.toStdString();
    EXPECT_LT(log.indexOf("\tArchiving "), archived);
    EXPECT_TRUE(archived >= 0 && archived < deleting && deleting < deleted) << log.toStdString();
    ASSERT_TRUE(q.exec("select count(*) from ref where cod = -5") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    ASSERT_TRUE(q.exec("select txt from events") && q.next());
    EXPECT_EQ(q.value(0).toString(), "recent");
    EXPECT_FALSE(q.next());
    EXPECT_TRUE(log.contains("Deleting expired text events < ")) << log.toStdString();
}

// A link where the archive's header goes is not followed: the file it names
// stays as it was, and so does the recording, for the next run.
TEST_F(Ketterly, ALinkOrAPipeInPlaceOfTheArchiveIsNotFollowed)
{
    const QString rec = home_.filePath("rec");
    const QString archive = home_.filePath("archive");
    QDir().mkpath(archive);
    recordingFolder(rec);
    const QString victim = home_.filePath("victim.key");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    QSqlQuery q(db_.database());
    q.prepare("insert into archlocations (id, nm, path) values (6, 'vault', ?)");
    q.addBindValue(archive);
    ASSERT_TRUE(q.exec());
    // A pipe's open for writing would wait for a reader for good.
    const struct {
        const char* name;
        std::function<bool(const QString&)> plant;
    } plants[] = {
        {"r", [&](const QString& at) { return QFile::link(victim, at); }},
        {"p", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0660) == 0; }},
    };
    QStringList bases;
    int id = 0;
    for (const auto& p : plants) {
        bases << record(rec, p.name, 3, 1);
        ASSERT_TRUE(p.plant(archive + "/" + p.name + ".arch")) << p.name;
        row(++id, bases.last(), dayOf(now_) - 1, 0, 6);
    }

    // What the archive's header needs of the rows.
    ASSERT_TRUE(q.exec("update recs set fr = 'f25', wm = 0"));
    EXPECT_EQ(run({}).code, 1);
    for (const auto& p : plants)
        EXPECT_TRUE(logText().contains(QStringLiteral("/%1.dsc is not archived to ").arg(QLatin1String(p.name))))
            << logText().toStdString();
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep me");
    for (int i = 0; i < bases.size(); ++i) {
        EXPECT_TRUE(exists(bases[i])) << bases[i].toStdString();
        EXPECT_TRUE(hasRow(i + 1)) << bases[i].toStdString();
    }
}

// An archive never lands on the recording it archives: a location that is
// its own folder, spelled any way, or a folder holding its very files under
// the same names is refused, and nothing of the recording is lost; a folder
// holding other files of those names (an earlier copy) gets whole copies.
TEST_F(Ketterly, AnArchiveOntoTheRecordingItselfIsRefusedAndLosesNothing)
{
    const QString rec = home_.filePath("rec");
    recordingFolder(rec);
    struct Case {
        const char* name;
        QString location;
        bool archived;
    };
    const Case cases[] = {
        {"own", rec, false},
        {"ownSpelledAnotherWay", rec + "/.", false},
        {"throughALink", home_.filePath("link"), false},
        {"sameFilesUnderTheSameNames", home_.filePath("hardlinks"), false},
        {"anEarlierCopy", home_.filePath("earlier"), true},
    };
    ASSERT_TRUE(QFile::link(rec, home_.filePath("link")));
    QDir().mkpath(home_.filePath("hardlinks"));
    QDir().mkpath(home_.filePath("earlier"));
    int id = 1;
    for (const Case& c : cases) {
        const QString base = record(rec, c.name, 3, 2);
        QSqlQuery q(db_.database());
        q.prepare("insert into archlocations (id, nm, path) values (?, ?, ?)");
        q.addBindValue(id);
        q.addBindValue(QString(c.name));
        q.addBindValue(c.location);
        ASSERT_TRUE(q.exec());
        row(id, base, dayOf(now_) - 1, 0, id);
        ++id;
    }
    // What the archive header needs besides.
    ASSERT_TRUE(QSqlQuery(db_.database()).exec("update recs set fr = '25s', wm = 0"));
    QHash<QString, QByteArray> before;
    for (const QString& f : QDir(rec).entryList(QDir::Files)) {
        QFile file(rec + "/" + f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        before.insert(f, file.readAll());
        if (f.startsWith("sameFilesUnderTheSameNames.")) {
            ASSERT_EQ(::link(QFile::encodeName(rec + "/" + f).constData(),
                             QFile::encodeName(home_.filePath("hardlinks/" + f)).constData()),
                      0);
        }
        if (f.startsWith("anEarlierCopy.")) {
            QFile older(home_.filePath("earlier/" + f));
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("an older copy, longer than some of the files it stands for" + QByteArray(300000, 'o'));
        }
    }

    const ToolRun r = run({});
    EXPECT_EQ(r.code, 1) << "the refusals are failures";
    const QString log = logText();
    id = 1;
    for (const Case& c : cases) {
        const QString base = rec + "/" + c.name;
        EXPECT_EQ(hasRow(id++), !c.archived) << c.name;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!it.key().startsWith(QString(c.name) + "."))
                continue;
            if (c.archived) {
                QFile copy(home_.filePath("earlier/" + it.key()));
                ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << it.key().toStdString();
                EXPECT_EQ(copy.readAll(), it.value()) << it.key().toStdString();
                EXPECT_FALSE(QFileInfo::exists(rec + "/" + it.key())) << it.key().toStdString();
                continue;
            }
            QFile kept(rec + "/" + it.key());
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << it.key().toStdString();
            EXPECT_EQ(kept.readAll(), it.value()) << it.key().toStdString();
        }
        if (!c.archived) {
            EXPECT_TRUE(log.contains("\t! Recording " + base + ".dsc is not archived to " + c.location + ": "))
                << c.name << log.toStdString();
        }
    }
    EXPECT_TRUE(log.contains("the archive folder is the recording's own folder")) << log.toStdString();
    EXPECT_TRUE(log.contains("is a file of the recording itself")) << log.toStdString();
    EXPECT_TRUE(QDir(home_.filePath("earlier")).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// The hidden copy that a run killed midway left in an archive location goes
// at the next run, whatever it does; the copy that a run still writes, and a
// file of a like name that another user made, stay.
TEST_F(Ketterly, ACopyThatAKilledRunLeftGoesAtTheNextRun)
{
    const QString archive = home_.filePath("archive");
    QDir().mkpath(archive);
    QSqlQuery q(db_.database());
    q.prepare("insert into archlocations (id, nm, path) values (5, 'vault', ?)");
    q.addBindValue(archive);
    ASSERT_TRUE(q.exec());
    const auto hidden = [&] { return QDir(archive).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    // A run's copy, its writer killed after the first bytes.
    ASSERT_TRUE(platform::test::leaveKilledWritersPart(QFile::encodeName(archive + "/cam.dat").toStdString()));
    const QStringList left = hidden();
    ASSERT_EQ(left.size(), 1);
    ASSERT_TRUE(left.front().startsWith(".cam.dat.")) << left.front().toStdString();
    platform::AtomicSiteFile running(QFile::encodeName(archive + "/other.dat").toStdString());
    ASSERT_GE(running.fd(), 0) << running.error();
    QStringList kept{QString::fromStdString(running.partName())};
    if (::geteuid() == 0) {
        kept << ".theirs.dat.0123456789abcdef";
        QFile theirs(archive + "/" + kept.last());
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
        theirs.close();
        ASSERT_EQ(::chown(QFile::encodeName(theirs.fileName()).constData(), 65534, 65534), 0);
    }
    kept.sort();

    EXPECT_EQ(run({}).code, 0);
    EXPECT_EQ(hidden().join(' ').toStdString(), kept.join(' ').toStdString());
}

TEST_F(Ketterly, AWrongCommandLineIsRefusedAndDeletesNothing)
{
    recordingFolder(home_.filePath("rec"));
    row(1, record(home_.filePath("rec"), "expired", 3, 1), dayOf(now_) - 1);
    const QStringList cases[] = {
        {"oldest " + home_.filePath("rec")},
        {"oldest", home_.filePath("rec")},
        {"oldest", home_.filePath("rec") + "##half"},
        {"oldest", home_.filePath("rec") + "##1.5"},
        {"oldest", "\\\\nas\\rec\top@s3cret##0.5"},
        {"oldest", "\\\\nas\\rec$$$op@s3cret##0.5"},
    };
    for (const QStringList& args : cases) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("Wrong command line")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("s3cret"));
    }
    EXPECT_TRUE(exists(home_.filePath("rec/expired")));
    EXPECT_TRUE(hasRow(1));
    EXPECT_TRUE(logText().contains("\t! Wrong command line \r\n"));
    EXPECT_FALSE(logText().contains("s3cret"));

    // Without the word "oldest " any argument means the expired run.
    const ToolRun r = run({"newest", home_.filePath("rec") + "##0.5"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(hasRow(1));
}

TEST_F(Ketterly, OldestRunsDeleteSectionBySectionOldestFirstUntilTheShareIsFree)
{
    if (const QString mount = mrv::test::tmpfsMount(); !mount.isEmpty())
        return oldestOnTmpfs(mount);
    mrv::test::rerunOnTmpfs(home_.filePath("unit"), "8m");
}

void Ketterly::oldestOnTmpfs(const QString& mount)
{
    // The same file system is also reached as a share.
    QFile ini(home_.filePath("config.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Shares]\n\\\\nas\\rec=" + mount + "\n").toUtf8());
    ini.close();

    const QString cam = mount + "/cam1";
    recordingFolder("\\\\nas\\rec\\cam1");
    const double localNow = dayOf(now_);
    row(1, record(cam, "locked", 9, 1), 0, 1);              // oldest, but locked by its owner
    row(2, record(cam, "expired", 8, 1), localNow - 1);     // left to the expired run
    const QString r1 = record(cam, "r1", 7, 3);
    const QString r2 = record(cam, "r2", 6, 3);
    const QString r3 = record(cam, "r3", 5, 3);
    row(3, r1, localNow + 30);
    row(4, r2, 0);
    row(5, r3, 0);
    ASSERT_EQ(sectionsOf(r1), 3);

    struct statvfs st {};
    const auto freeBytes = [&] {
        EXPECT_EQ(::statvfs(QFile::encodeName(mount).constData(), &st), 0);
        return static_cast<double>(st.f_bavail) * st.f_frsize;
    };
    freeBytes();
    const double total = static_cast<double>(st.f_blocks) * st.f_frsize;
    {
        QFile fill(mount + "/fill");
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        ASSERT_TRUE(fill.resize(static_cast<qint64>(freeBytes() - 0.3 * total) / 4096 * 4096));
        ASSERT_EQ(fill.write(QByteArray(static_cast<int>(fill.size()), 'x')), fill.size());
    }
    // One section: its data file and its index file, in whole pages.
    const double section = kFramesPerSection * kFrameBytes + 4096;
    const auto wanted = [&](double sections) {
        return QString::number((freeBytes() + sections * section) / total, 'f', 6);
    };

    // Through the share: one and a half sections wanted, so two go, both
    // from the oldest recording that may be deleted.
    ToolRun r = run({"oldest", "\\\\nas\\rec##" + wanted(1.5)});
    EXPECT_EQ(r.code, 0) << r.err.toStdString() << logText().toStdString();
    EXPECT_EQ(sectionsOf(r1), 1);
    EXPECT_EQ(sectionsOf(r2), 3);
    EXPECT_EQ(sectionsOf(r3), 3);
    EXPECT_TRUE(exists(cam + "/locked"));
    EXPECT_TRUE(exists(cam + "/expired"));
    {
        bt::CRecording rec;
        ASSERT_EQ(rec.LoadRecording(r1.toStdString()), 0);
        EXPECT_EQ(rec.TotalFrames(), kFramesPerSection);
        QByteArray image;
        std::int32_t size = 0;
        std::int64_t date = 0;
        EXPECT_EQ(rec.GetImage(1, image, size, date), 0);
        EXPECT_EQ(image, frame(2 * kFramesPerSection));
        QSqlQuery q(db_.database());
        ASSERT_TRUE(q.exec("select inittime, frames from recs where id = 3") && q.next());
        EXPECT_NEAR(q.value(0).toDouble(), dayOf(rec.StartTime()), 1.0 / 86400); // whole seconds
        EXPECT_EQ(q.value(1).toInt(), kFramesPerSection);
    }
    EXPECT_TRUE(logText().contains("Deleting oldest recordings from \\\\nas\\rec")) << logText().toStdString();

    // Through the mount point: the rest of the first recording goes whole,
    // then the next one's first section, and the deleting stops there.
    r = run({"oldest", mount + "##" + wanted(1.5)});
    EXPECT_EQ(r.code, 0) << r.err.toStdString() << logText().toStdString();
    EXPECT_FALSE(exists(r1));
    EXPECT_FALSE(hasRow(3));
    EXPECT_EQ(sectionsOf(r2), 2);
    EXPECT_EQ(sectionsOf(r3), 3);
    EXPECT_TRUE(hasRow(1) && hasRow(2) && hasRow(4) && hasRow(5));

    // Enough free space already: nothing is deleted.
    r = run({"oldest", mount + "##0.01"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(sectionsOf(r2), 2);

    // Half of the unit wanted, with 46 % free: the run ends when df shows
    // it. A recording still being written (the first candidate: its row has
    // no start yet) is skipped for the run.
    const QString writing = record(cam, "writing", 10, 1, true);
    row(6, writing, 0);
    // The writer hands its frames to the disk lazily, seconds later: wait
    // until its section is there, or it lands during or after the run and
    // takes back some of the space the run freed.
    const auto onDisk = [&] {
        return QFileInfo(writing + ".dat").size() >= QFileInfo(r3 + ".dat").size() &&
               QFileInfo(writing + ".hhh").size() >= QFileInfo(r3 + ".hhh").size();
    };
    for (QDeadlineTimer until(120000); !onDisk() && !until.hasExpired();)
        QThread::msleep(20);
    ASSERT_TRUE(onDisk());
    {
        QFile fill(mount + "/fill");
        ASSERT_TRUE(fill.resize(0));
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const qint64 size = static_cast<qint64>(freeBytes() - 0.46 * total) / 4096 * 4096;
        ASSERT_EQ(fill.write(QByteArray(static_cast<int>(size), 'x')), size);
    }
    r = run({"oldest", mount + "##0.5"});
    EXPECT_EQ(r.code, 0) << logText().toStdString();
    EXPECT_GE(freeBytes() / total, 0.5);
    EXPECT_EQ(logText().count("\t! Unable to delete section from recording " + writing + ".dsc. Still in use"), 1)
        << logText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(writing + ".hhh"));
}

// A unit with no byte free: there is no room for a shortened list beside
// the old one, yet the job is there to free space.
TEST_F(Ketterly, AFullUnitStillLosesItsOldestSection)
{
    if (const QString mount = mrv::test::tmpfsMount(); !mount.isEmpty())
        return fullOnTmpfs(mount);
    mrv::test::rerunOnTmpfs(home_.filePath("unit"), "8m");
}

void Ketterly::fullOnTmpfs(const QString& mount)
{
    const QString cam = mount + "/cam1";
    recordingFolder(cam);
    const QString old = record(cam, "old", 7, 3);
    const QString recent = record(cam, "recent", 6, 3);
    row(1, old, 0);
    row(2, recent, 0);
    {
        const int fd = ::open(QFile::encodeName(mount + "/fill").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray chunk(4096, 'x');
        while (::write(fd, chunk.constData(), chunk.size()) > 0) {
        }
        ::close(fd);
    }
    struct statvfs st {};
    ASSERT_EQ(::statvfs(QFile::encodeName(mount).constData(), &st), 0);
    ASSERT_EQ(st.f_bavail, 0u);

    // One section of 128 KiB is more than 1 % of the unit.
    const ToolRun r = run({"oldest", mount + "##0.01"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString() << logText().toStdString();
    EXPECT_EQ(sectionsOf(old), 2);
    EXPECT_EQ(sectionsOf(recent), 3);
    ASSERT_EQ(::statvfs(QFile::encodeName(mount).constData(), &st), 0);
    EXPECT_GT(st.f_bavail, 0u);
    bt::CRecording rec;
    ASSERT_EQ(rec.LoadRecording(old.toStdString()), 0);
    QByteArray image;
    std::int32_t size = 0;
    std::int64_t date = 0;
    EXPECT_EQ(rec.GetImage(1, image, size, date), 0);
    EXPECT_EQ(image, frame(kFramesPerSection));
}

// The oldest-first job run in this process, with the unit's free share as
// `shares` gives it, one figure per measurement (the last one repeated).
int oldestRun(const QString& connection, const QString& unit, std::vector<std::optional<double>> shares)
{
    mrv::ketterly::RetentionLog log;
    EXPECT_EQ(log.OpenLog(), 0);
    mrv::ketterly::Retention retention(connection, log);
    std::size_t next = 0;
    retention.setFreeShare([&](const QString&) { return shares[std::min(next++, shares.size() - 1)]; });
    return retention.DeleteOldestRecordings(unit, 0.5);
}

// A unit whose free space cannot be read loses nothing more, from the start
// or after a section already went.
TEST_F(Ketterly, AUnitThatCannotBeMeasuredLosesNothingMore)
{
    const QString rec = home_.filePath("rec");
    recordingFolder(rec);
    struct Case {
        const char* name;
        std::vector<std::optional<double>> shares;
        int cut;
        int result;
    };
    const Case cases[] = {
        {"never", {std::nullopt}, 0, 1},
        {"once", {0.1, std::nullopt}, 1, 1},
        {"measured", {0.1, 0.1, 0.9}, 2, 0},
    };
    int id = 1;
    for (const Case& c : cases) {
        const QString base = record(rec, c.name, 3, 3);
        row(id, base, 0);
        EXPECT_EQ(oldestRun(db_.database().connectionName(), home_.path(), c.shares), c.result) << c.name;
        EXPECT_EQ(sectionsOf(base), 3 - c.cut) << c.name;
        QSqlQuery(db_.database()).exec(QString("delete from recs where id = %1").arg(id++));
    }
    EXPECT_EQ(logText().count(": the free space cannot be read; nothing more is deleted"), 2) << logText().toStdString();
}

// Starts stored as local times and as UTC times are compared as instants:
// a local 10:00 comes before a UTC 09:00 nine hours east of Greenwich, after
// it five hours west.
TEST_F(Ketterly, CandidatesGoByTheirUtcStartWhateverTheirStoredForm)
{
    const QString rec = home_.filePath("rec");
    const double day = std::floor(dayOf(now_)) - 3;
    struct Case {
        int zone; // index of the suite's zone table
        const char* first;
    };
    const Case cases[] = {{235, "local"}, {45, "utc"}}; // Tokyo +9, Bogota -5, neither with summer time
    for (const Case& c : cases) {
        bt::CGlobal::setGlobalUserTZIndex(static_cast<std::int16_t>(c.zone));
        bt::modTimeZones::ResetForTests();
        QSqlQuery(db_.database()).exec("delete from recs");
        const QString local = record(rec + QString::number(c.zone), "local", 3, 2);
        const QString utc = record(rec + QString::number(c.zone), "utc", 3, 2);
        recordingFolder(rec + QString::number(c.zone));
        row(1, local, 0);
        row(2, utc, 0);
        QSqlQuery q(db_.database());
        ASSERT_TRUE(q.exec(QString("update recs set inittime = %1 where id = 1").arg(day + 10.0 / 24, 0, 'f', 8)));
        ASSERT_TRUE(q.exec(QString("update recs set inittime = %1 where id = 2").arg(-(day + 9.0 / 24), 0, 'f', 8)));
        EXPECT_EQ(oldestRun(db_.database().connectionName(), home_.path(), {0.1, 0.9}), 0) << c.zone;
        const bool localFirst = QString(c.first) == "local";
        EXPECT_EQ(sectionsOf(local), localFirst ? 1 : 2) << c.zone;
        EXPECT_EQ(sectionsOf(utc), localFirst ? 2 : 1) << c.zone;
    }
    bt::CGlobal::setGlobalUserTZIndex(-1);
    bt::modTimeZones::ResetForTests();
}

// A recording whose files are gone but whose row cannot be deleted is not
// taken again and again: the run goes on without it and ends.
TEST_F(Ketterly, ARowThatCannotBeDeletedIsNotTakenAgain)
{
    const QString rec = home_.filePath("rec");
    recordingFolder(rec);
    const QString base = record(rec, "kept", 3, 1);
    row(1, base, 0);
    QSqlQuery q(db_.database());
    ASSERT_TRUE(q.exec("create trigger keep before delete on recs begin select raise(abort, 'kept'); end"));
    // The share stays short until the fourth measurement.
    EXPECT_EQ(oldestRun(db_.database().connectionName(), home_.path(), {0.1, 0.1, 0.1, 0.9}), 1);
    EXPECT_FALSE(exists(base));
    EXPECT_TRUE(hasRow(1));
    const QString log = logText();
    EXPECT_EQ(log.count("The row of recording " + base + ".dsc could not be deleted"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("no more recordings can be deleted")) << log.toStdString();
}

} // namespace
