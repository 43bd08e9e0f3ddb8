// A recording control fed by a scripted frame source that replays an
// H.264 clip made by ffmpeg, writing into a real shared database file.
#include "ctrlRecording.h"

#include "DatabaseLock.h"
#include "TmpfsUnit.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "database/StatementRetry.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"
#include "mrvrecovery/CRecImport.h"
#include "wyq11.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

using mrv::recording::ctrlRecording;
using mrv::recording::FrameSource;

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "recctl_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

// Access units of an Annex B stream cut at its delimiters.
std::vector<QByteArray> accessUnits(const QByteArray& data)
{
    const QByteArray aud("\x00\x00\x00\x01\x09", 5);
    std::vector<QByteArray> units;
    qsizetype at = data.indexOf(aud);
    while (at >= 0) {
        const qsizetype next = data.indexOf(aud, at + 5);
        units.push_back(data.mid(at, next < 0 ? -1 : next - at));
        at = next;
    }
    return units;
}

class ReplaySource : public FrameSource {
public:
    explicit ReplaySource(std::vector<QByteArray> units) : units_(std::move(units)) {}
    void Play() override { playing = true; ++plays; }
    void Stop() override { playing = false; }
    QByteArray GetCurrentImageWithTimestamp(std::uint32_t* stampMs) override
    {
        *stampMs = stamp_;
        return current_;
    }
    QByteArray GetCurrentImage() override { return current_; }

    // Delivers n further frames of the clip (looping), 100 ms apart.
    int feed(int n)
    {
        int delivered = 0;
        for (int i = 0; i < n && playing; ++i, ++delivered) {
            current_ = units_[next_ % units_.size()];
            stamp_ = static_cast<std::uint32_t>(next_ * 100);
            ++next_;
            NewImage();
        }
        return delivered;
    }

    // The stream begins again: stamps from 0.
    void restart() { next_ = 0; }

    bool playing = false;
    int plays = 0;

private:
    std::vector<QByteArray> units_;
    QByteArray current_;
    std::uint32_t stamp_ = 0;
    std::size_t next_ = 0;
};

struct RecRow {
    bool found = false;
    int camid = 0, rectype = 0, frames = -1;
    QString file;
    bool closed = false;
};

class RecordingControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(home_.isValid());
        ::setenv("MORVANE_HOME", home_.path().toLocal8Bit().constData(), 1);
        QDir(home_.path()).mkpath("registry");
        mrv::brennix::modUTC::SetForTests(false);
        // The services work with the database generation 70.
        mrv::brennix::CGlobal::setGlobalVersion(70);
        const QString file = home_.filePath("shared.db");
        QString error;
        ASSERT_TRUE(mrv::brennix::SharedDatabase::create(file, &error)) << error.toStdString();
        conn_ = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", conn_);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        const QString rec = home_.filePath("rec");
        sql("insert into ref (cod, nm, brnd, mdl, ip, port, rtspport, usr, pwd, num, pth, um, rs, audio, whenexpired, "
            "flags) values (7, 'Gate', 'AXIS', 'M1', '127.0.0.1', 80, 554, 'u', 'p', 0, '" + rec + "', 5, 'r1', 0, 3, 0)");
        sql("insert into cxprofiles (camid, id, fs, qu, comp, stream, dispatch, flags) values (7, 0, 10, 1, 50, 5, 0, 0)");
        sql("insert into prog (cod, nm, tpe, rtm, whenexpired) values (2, 'Night', 0, 0, 4)");
        sql("insert into progcam (cpr, ccam, pth, audio, actionopts, profileid) values (2, 7, '" + rec +
            "', 0, '|1#2', 0)");
        const QString clip = home_.filePath("clip.h264");
        QProcess ff;
        ff.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "3",
                            "-c:v", "libx264", "-g", "10", "-bf", "0", "-x264-params", "aud=1", "-f", "h264", clip});
        if (!ff.waitForStarted())
            GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_TRUE(ff.waitForFinished(60000) && ff.exitCode() == 0) << ff.readAllStandardError().toStdString();
        QFile f(clip);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        units_ = accessUnits(f.readAll());
        ASSERT_GE(units_.size(), 30u);
    }
    void TearDown() override
    {
        QSqlDatabase::removeDatabase(conn_);
        ::unsetenv("MORVANE_HOME");
    }
    void sql(const QString& text)
    {
        QSqlQuery q(QSqlDatabase::database(conn_));
        ASSERT_TRUE(q.exec(text)) << text.toStdString();
    }
    // One recording of `frames` images of the replayed camera, stopped.
    void recordAndStop(int frames)
    {
        ReplaySource cam(units_);
        ctrlRecording ctl(conn_);
        ctl.setFrameSource(&cam);
        ctl.setRecordingMode(0);
        ASSERT_EQ(ctl.StartProc(2, 7), 0);
        ASSERT_EQ(cam.feed(frames), frames);
        ctl.StopProc();
    }
    std::vector<RecRow> recs()
    {
        std::vector<RecRow> rows;
        QSqlQuery q(QSqlDatabase::database(conn_));
        q.exec("select camid, rectype, frames, file, endtime from recs order by id");
        while (q.next())
            rows.push_back({true, q.value(0).toInt(), q.value(1).toInt(), q.value(2).isNull() ? -1 : q.value(2).toInt(),
                            q.value(3).toString(), !q.value(4).isNull()});
        return rows;
    }
    QStringList events()
    {
        QStringList texts;
        QSqlQuery q(QSqlDatabase::database(conn_));
        q.exec("select txt from events order by rowid");
        while (q.next())
            texts << q.value(0).toString();
        return texts;
    }
    // The error lines a control writes from now on.
    const int& countErrors(ctrlRecording& ctl)
    {
        errors_ = 0;
        ctl.setLogSink([this](int, const QString&, bool error, const QString&) { errors_ += error; });
        return errors_;
    }
    // The texts of the error lines a control writes from now on.
    const std::vector<QString>& errorTexts(ctrlRecording& ctl)
    {
        errorTexts_.clear();
        ctl.setLogSink([this](int, const QString& text, bool error, const QString&) {
            if (error)
                errorTexts_.push_back(text);
        });
        return errorTexts_;
    }
    // Frames of the file set the row names, read back by the reader.
    static int framesOnDisk(const RecRow& row)
    {
        mrv::brennix::CRecording r;
        QString base = row.file;
        base.chop(4); // ".dsc"
        if (r.LoadRecording(base.toStdString()) != 0)
            return -1;
        return r.TotalFrames();
    }

    QTemporaryDir home_;
    QString conn_;
    std::vector<QByteArray> units_;
    int errors_ = 0;
    std::vector<QString> errorTexts_;
};

TEST_F(RecordingControl, ContinuousTaskWritesOneRecordingAndItsRow)
{
    ReplaySource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    std::vector<int> states;
    QObject::connect(&ctl, &ctrlRecording::StateChanged, [&] { states.push_back(ctl.state()); });
    ctl.setRecordingMode(0);
    ASSERT_EQ(ctl.StartProc(2, 7), 0);
    EXPECT_TRUE(cam.playing);
    cam.feed(25);
    EXPECT_EQ(ctl.RecId(), 0); // first id of an empty table
    ctl.StopProc();
    EXPECT_EQ(states, (std::vector<int>{0, 1, 3}));
    const auto rows = recs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].camid, 7);
    EXPECT_EQ(rows[0].rectype, 1);
    EXPECT_TRUE(rows[0].closed);
    EXPECT_EQ(rows[0].frames, 25);
    EXPECT_TRUE(rows[0].file.startsWith(home_.filePath("rec/") + QString::number(ctl.hwnd())));
    EXPECT_EQ(framesOnDisk(rows[0]), 25);
    QSqlQuery q(QSqlDatabase::database(conn_));
    q.exec("select fr from recs");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().toStdString(), "10s"); // measured from the frames' 100 ms spacing
}

TEST_F(RecordingControl, ARecordingWhoseRowWasDeletedComesBackAsItWasFromItsRecAndRcm)
{
    double start = 0;
    ReplaySource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    ctl.setRecordingMode(0);
    ASSERT_EQ(ctl.StartProc(2, 7), 0);
    cam.feed(25);
    ctl.StopProc();
    // The columns the recording's own files give back as they were. Not
    // among them: the access password and the lock; the expiry action
    // without an expiry date (-1 then); and the start, which the row takes
    // from the writer before the first frame and the files from that frame,
    // to the second.
    const auto row = [this, &start] {
        QSqlQuery q(QSqlDatabase::database(conn_));
        q.exec("select id, camid, rectype, endtime, duration, cadtime, fr, frames, file, wm, nmx, inittime from recs");
        std::vector<std::string> rows;
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < 11; ++i)
                fields << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            rows.push_back(fields.join('|').toStdString());
            start = q.value(11).toDouble();
        }
        return rows;
    };
    const std::vector<std::string> before = row();
    ASSERT_EQ(before.size(), 1u);
    const double rowStart = start;
    const QString file = recs()[0].file;
    sql("delete from recs");

    mrv::brennix::C_DBConnection db;
    QString error;
    ASSERT_TRUE(db.ADODBConnection()->open(home_.filePath("shared.db"), &error)) << error.toStdString();
    mrv::recovery::CRecImport import(db);
    import.setFileName(file);
    ASSERT_EQ(import.ImportRec(false), 0) << import.lastError().toStdString();
    db.CloseDB();
    EXPECT_EQ(row(), before);
    EXPECT_LE(std::abs(start - rowStart) * 86400, 1.001);
}

TEST_F(RecordingControl, VeryLowFrameRatesPollSnapshots)
{
    struct Case {
        const char* name;
        int stream, flags, fs;
        bool snap;
        int interval, ticks;
    };
    for (const Case& c : {Case{"7 a minute", 0, 0x10, 7, true, 8571, 1}, Case{"8 an hour", 0, 0x20, 8, true, 60000, 8},
                          Case{"24 an hour", 0, 0x20, 24, true, 60000, 2}, Case{"120 an hour", 0, 0x20, 120, true, 60000, 0},
                          Case{"H.264 ignores the rate flags", 5, 0x10, 7, false, 0, 0}}) {
        SCOPED_TRACE(c.name);
        sql(QString("update cxprofiles set stream = %1, flags = %2, fs = %3").arg(c.stream).arg(c.flags).arg(c.fs));
        ReplaySource cam(units_);
        ctrlRecording ctl(conn_);
        ctl.setFrameSource(&cam);
        ctl.setRecordingMode(0);
        ASSERT_EQ(ctl.StartProc(2, 7), 0);
        EXPECT_EQ(ctl.snapMode(), c.snap);
        EXPECT_EQ(ctl.streamSettings().url.startsWith("snaphttp://"), c.snap) << ctl.streamSettings().url.toStdString();
        if (c.snap) {
            EXPECT_EQ(ctl.lowFrInterval(), c.interval);
            EXPECT_EQ(ctl.snapTicks(), c.ticks);
        } else {
            EXPECT_TRUE(ctl.streamSettings().url.contains("videocodec=h264"));
        }
        ctl.StopProc();
    }
    // A per-minute rate of 0 fails the start.
    sql("update cxprofiles set stream = 0, flags = 16, fs = 0");
    ReplaySource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    ctl.setRecordingMode(0);
    EXPECT_EQ(ctl.StartProc(2, 7), -1);
    EXPECT_EQ(ctl.state(), ctrlRecording::Failed);
}

TEST_F(RecordingControl, RecordingFoldersExpandPlaceholdersAndDropLogins)
{
    const QString rec = home_.filePath("rec");
    struct Case {
        const char* name;
        QString folder;
        bool configIni;
        QString expected;
    };
    for (const Case& c : {Case{"placeholder", "##ROOT##/cam1", true, rec + "/cam1/"},
                          Case{"placeholder without config.ini", "##ROOT##/cam1", false, home_.path() + "/"},
                          Case{"login behind a TAB", rec + "\tuser@secret", false, rec + "/"},
                          Case{"empty", "", false, home_.path() + "/"}}) {
        SCOPED_TRACE(c.name);
        QFile ini(home_.filePath("config.ini"));
        if (c.configIni) {
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(("[general]\nROOT=" + rec + "\n").toUtf8());
            ini.close();
        } else {
            ini.remove();
        }
        QSqlQuery q(QSqlDatabase::database(conn_));
        q.prepare("update progcam set pth = ?");
        q.addBindValue(c.folder);
        ASSERT_TRUE(q.exec());
        ReplaySource cam(units_);
        ctrlRecording ctl(conn_);
        ctl.setFrameSource(&cam);
        ctl.setRecordingMode(0);
        ASSERT_EQ(ctl.StartProc(2, 7), 0);
        EXPECT_EQ(ctl.FilePath(), c.expected);
        cam.feed(3);
        ctl.StopProc();
        EXPECT_FALSE(recs().back().file.contains("secret"));
    }
}

TEST_F(RecordingControl, AFileSetThatFailsAtItsCloseStillGetsItsFramesAndEndInItsRow)
{
    ReplaySource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    const std::vector<QString>& errors = errorTexts(ctl);
    ctl.setRecordingMode(0);
    ASSERT_EQ(ctl.StartProc(2, 7), 0);
    cam.feed(12);
    // The descriptor goes away under the writer: closing the file set fails.
    ASSERT_TRUE(QFile::remove(ctl.recFile() + ".dsc"));
    ctl.StopProc();
    EXPECT_EQ(ctl.state(), ctrlRecording::Idle);
    const auto rows = recs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].frames, 12);
    EXPECT_TRUE(rows[0].closed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("in Gate: StopRecording")) << errors[0].toStdString();
}

TEST_F(RecordingControl, ARecordingStoppedAtItsFirstFrameDoesNotEndBeforeItsRowBegins)
{
    // The row's times are whole seconds; the first frame is stamped half a
    // second behind the clock. Early in a second that half second falls
    // into the second before.
    const QDeadlineTimer guard(10000);
    while (QDateTime::currentMSecsSinceEpoch() % 1000 >= 300 && !guard.hasExpired())
        QThread::msleep(10);
    recordAndStop(1);
    QSqlQuery q(QSqlDatabase::database(conn_));
    ASSERT_TRUE(q.exec("select inittime, endtime, frames from recs"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_GE(q.value(1).toDouble(), q.value(0).toDouble());
}

TEST_F(RecordingControl, ARowsSpanHoldsItsLastFrame)
{
    // The row's times are whole seconds; the recording's last frame falls
    // inside a second, so the row's end is rounded up to keep it in.
    recordAndStop(37);
    QSqlQuery q(QSqlDatabase::database(conn_));
    ASSERT_TRUE(q.exec("select endtime, file from recs"));
    ASSERT_TRUE(q.next());
    const double rowEnd = std::abs(q.value(0).toDouble());
    const QString file = q.value(1).toString();
    q.finish();
    mrv::brennix::CRecording rec;
    ASSERT_EQ(rec.LoadRecording(QFile::encodeName(file.left(file.lastIndexOf('.'))).toStdString()), 0);
    const mrv::brennix::DateMs last =
        mrv::brennix::modTimeFuncs::FileTimeToDate(rec.UTC() ? rec.EndTimeUTC() : rec.EndTime());
    EXPECT_GE(rowEnd, last.date + last.ms / 86400000.0);
    EXPECT_LT(rowEnd, last.date + 1.001 / 86400);
}

TEST_F(RecordingControl, MotionTriggerFlushesThePreAlarmBufferIntoTheRecording)
{
    struct Case {
        const char* name;
        float level; // motion level: tenths compared with the camera's threshold 5
        bool triggers;
    };
    for (const Case c : {Case{"above threshold", 55, true}, Case{"at threshold", 50, false}}) {
        SCOPED_TRACE(c.name);
        ReplaySource cam(units_);
        ctrlRecording ctl(conn_);
        ctl.setFrameSource(&cam);
        ctl.setRecordingMode(1);
        ASSERT_EQ(ctl.StartProc(2, 7), 0); // pre-alarm 1 s, post-alarm 2 s
        cam.feed(10);
        ASSERT_TRUE(ctl.alarmActive()); // the task starts recording
        ctl.tmrPostAlarm_Timer();
        ctl.tmrPostAlarm_Timer();
        EXPECT_FALSE(ctl.alarmActive()); // back to buffering
        cam.feed(30);
        QByteArray level(4, '\0');
        std::memcpy(level.data(), &c.level, 4);
        ctl.OnMetaData(7, level);
        EXPECT_EQ(ctl.alarmActive(), c.triggers);
        cam.feed(10);
        ctl.StopProc();
        const auto rows = recs();
        ASSERT_FALSE(rows.empty());
        const RecRow row = rows.back();
        EXPECT_EQ(framesOnDisk(row), row.frames);
        // 10 live frames, then a ring of about a second and 10 more when
        // triggered; nothing of the 30 buffered frames otherwise.
        if (c.triggers) {
            EXPECT_GT(row.frames, 25);
            EXPECT_LT(row.frames, 45);
        } else {
            EXPECT_LE(row.frames, 10);
        }
    }
}

// The pre-alarm frames meet a unit that has no room for them: the write that
// fails while the ring goes into the recording ends it as a failed live write
// does, with the frames its files hold.
TEST_F(RecordingControl, AFailedWriteWhileThePreAlarmFramesAreWrittenEndsTheRecordingWithWhatIsOnTheDisk)
{
    const QString mount = mrv::test::tmpfsMount();
    if (mount.isEmpty())
        return mrv::test::rerunOnTmpfs(home_.filePath("unit"), "24m");
    sql("update ref set pth = '" + mount + "'");
    sql("update progcam set pth = '" + mount + "'");
    // Ten frames of the clip, then frames of 1 MB: a second of them is more
    // than the writer keeps in memory, so the failure comes while they go in.
    std::vector<QByteArray> units(units_.begin(), units_.begin() + 10);
    const QByteArray filler = QByteArray("\x00\x00\x00\x01\x0c", 5) + QByteArray(1000000, '\xff') + '\x80';
    for (std::size_t i = 10; i < 60; ++i)
        units.push_back(units_[i % units_.size()] + filler);
    ReplaySource cam(units);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    const std::vector<QString>& errors = errorTexts(ctl);
    ctl.setRecordingMode(1);
    ASSERT_EQ(ctl.StartProc(2, 7), 0); // pre-alarm 1 s, post-alarm 2 s
    cam.feed(10);
    ASSERT_TRUE(ctl.alarmActive());
    ctl.tmrPostAlarm_Timer();
    ctl.tmrPostAlarm_Timer();
    ASSERT_FALSE(ctl.alarmActive()); // buffering
    {
        QFile fill(mount + "/filler");
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'f');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
        fill.close();
        fill.resize(fill.size() - 1536 * 1024); // room for one of them
    }
    cam.feed(30);
    const float level = 55;
    QByteArray motion(4, '\0');
    std::memcpy(motion.data(), &level, 4);
    ctl.OnMetaData(7, motion);
    cam.feed(5);
    ctl.StopProc();
    const auto rows = recs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].closed);
    EXPECT_GT(rows[0].frames, 10);
    EXPECT_LT(rows[0].frames, 20) << "the ring held about a second";
    EXPECT_EQ(framesOnDisk(rows[0]), rows[0].frames);
    mrv::brennix::CRecording r;
    QString base = rows[0].file;
    base.chop(4);
    ASSERT_EQ(r.LoadRecording(base.toStdString()), 0);
    QByteArray img;
    std::int32_t size = 0;
    std::int64_t date = 0;
    EXPECT_EQ(r.GetImage(rows[0].frames, img, size, date), 0) << "its last frame reads";
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(errors[0].contains("FlushBuffer")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QString("ends with %1 frames").arg(rows[0].frames))) << errors[0].toStdString();
}

TEST_F(RecordingControl, AlarmTaskStopsAtTheEndOfItsTime)
{
    ReplaySource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    ctl.setRecordingMode(3);
    ctl.setRecTime(3);
    ctl.ResetTimer();
    ASSERT_EQ(ctl.StartProc(-1, 7), 0);
    cam.feed(20);
    ctl.tmrPostAlarm_Timer();
    ctl.tmrPostAlarm_Timer();
    EXPECT_EQ(ctl.state(), ctrlRecording::Running);
    ctl.tmrPostAlarm_Timer();
    EXPECT_EQ(ctl.state(), ctrlRecording::Idle);
    EXPECT_FALSE(cam.playing);
    const auto rows = recs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rectype, 2);
    EXPECT_EQ(rows[0].frames, 20);
    EXPECT_EQ(framesOnDisk(rows[0]), 20);
    QSqlQuery q(QSqlDatabase::database(conn_));
    q.exec("select whenexpired from recs");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3); // from the camera row: no program
}

TEST_F(RecordingControl, ControlInputOpensARecordingPerActivationAndWritesEventRows)
{
    struct Case {
        const char* name;
        int input;
        bool invert;
        QStringList states; // ten frames (one key-frame interval) are offered after each
        QStringList events;
        std::vector<int> frames; // per recording
    };
    const std::vector<Case> cases = {
        {"plain", 10, false, {"0,3", "0,4", "0,4", "0,3", "0,3"}, {"Control ON", "Control OFF"}, {20}},
        {"inverted, off at the start", 10, true, {"0,3", "0,4", "0,3"}, {"Control ON", "Control OFF", "Control ON"},
         {10, 10}},
        {"bit 7 of a negative number", 15, false, {"0,0", "0,-128", "0,0"}, {"Control ON", "Control OFF"}, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("delete from recs");
        sql("delete from events");
        ReplaySource cam(units_);
        ctrlRecording ctl(conn_);
        ctl.setFrameSource(&cam);
        ctl.setRecordingMode(7);
        ctl.SetControlInput(c.input, c.invert);
        ctl.setInsertMarkers(true);
        ASSERT_EQ(ctl.StartProc(2, 7), 0);
        EXPECT_FALSE(cam.playing); // the camera waits for the input
        for (const QString& s : c.states) {
            ctl.SetZEMBState(s);
            cam.feed(10);
        }
        ctl.StopProc();
        EXPECT_EQ(events(), c.events);
        const auto rows = recs();
        ASSERT_EQ(rows.size(), c.frames.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(rows[i].closed);
            EXPECT_EQ(rows[i].frames, c.frames[i]);
            EXPECT_EQ(framesOnDisk(rows[i]), c.frames[i]);
        }
    }
}

TEST_F(RecordingControl, StartFailures)
{
    // A stream type without a recordable format fails the start.
    sql("update cxprofiles set stream = 1");
    ReplaySource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    ctl.setRecordingMode(0);
    EXPECT_EQ(ctl.StartProc(2, 7), -1);
    EXPECT_EQ(ctl.state(), ctrlRecording::Failed);
    // An unknown camera fails too.
    sql("update cxprofiles set stream = 5");
    EXPECT_EQ(ctl.StartProc(2, 99), -1);
    EXPECT_FALSE(cam.playing);
}

TEST_F(RecordingControl, ARecordingThatCannotBeSetUpWritesNothingAndIsRetriedOnATimer)
{
    // Each cause is switched on, then off again.
    std::vector<std::int32_t> tables;
    struct Case {
        const char* name;
        std::function<void(bool)> cause;
    };
    const std::vector<Case> cases = {
        {"no row can be inserted", [&](bool on) { sql(on ? "pragma query_only = 1" : "pragma query_only = 0"); }},
        {"no integrity table for the watermark", [&](bool on) {
             // Not a row with 0 frames and no end, nor a writer writing zero codes.
             if (on)
                 for (std::int32_t t; (t = InitCRCTable(0x04C11DB7)) != 0;)
                     tables.push_back(t);
             else
                 for (auto t : std::exchange(tables, {}))
                     CloseCRCTable(t);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("delete from recs");
        QDir(home_.filePath("rec")).removeRecursively();
        ReplaySource cam(units_);
        ctrlRecording ctl(conn_);
        ctl.setFrameSource(&cam);
        const int& errors = countErrors(ctl);
        ctl.setRecordingMode(0);
        c.cause(true);
        ASSERT_EQ(ctl.StartProc(2, 7, true, 0x04C11DB7), 0);
        cam.feed(25); // a second of images: one error line, not one per image
        EXPECT_EQ(ctl.RecId(), -1);
        EXPECT_EQ(ctl.state(), ctrlRecording::Failed) << "listed as recording while nothing is written";
        EXPECT_TRUE(ctl.retriesItsRecording());
        EXPECT_EQ(errors, 1);
        EXPECT_TRUE(ctl.startRetryPending());
        EXPECT_TRUE(recs().empty());
        EXPECT_TRUE(QDir(home_.filePath("rec")).entryList(QDir::Files).isEmpty());
        c.cause(false);
        cam.feed(5); // the set-up waits for its retry time
        EXPECT_EQ(ctl.RecId(), -1);
        ctl.tmrStartRetry_Timer();
        cam.feed(10);
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(ctl.state(), ctrlRecording::Running);
        ctl.StopProc();
        const auto rows = recs();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(rows[0].closed);
        EXPECT_EQ(rows[0].frames, 10);
        EXPECT_EQ(framesOnDisk(rows[0]), 10);
    }
}

// Another program holds the database for 10 s while a recording ends: the
// control does not wait for it, and the row gets its frames and end once
// the database is free.
TEST_F(RecordingControl, ARecordingEndedWhileTheDatabaseIsLockedGetsItsRowOnceItIsFree)
{
    mrv::brennix::StatementRetry::limitWait(QSqlDatabase::database(conn_));
    ClipSource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    ctl.setRecordingMode(0);
    ASSERT_EQ(ctl.StartProc(2, 7), 0);
    cam.feed(10);
    QProcess holder;
    ASSERT_TRUE(holdDatabaseLocked(holder, home_.filePath("shared.db"), 10)) << holder.readAllStandardError().toStdString();
    ctl.StopProc();
    auto closed = [&] {
        const auto rows = holder.state() == QProcess::NotRunning ? recs() : std::vector<RecRow>{};
        return rows.size() == 1 && rows[0].closed;
    };
    for (QDeadlineTimer deadline(60000); !closed() && !deadline.hasExpired();) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    ASSERT_TRUE(closed());
    EXPECT_EQ(recs()[0].frames, 10);
}

// Frames refused at a stream's start (no row can be written), and a stream
// that began again while its start was refused: the first frame written
// takes the stamps' base from its own arrival, so no recording is dated
// before its frames came. While refused, "Receiving images" is logged once
// per stream and the start's failure once when it begins and once when it
// ends, with the images it cost.
TEST_F(RecordingControl, ARecordingStartedAfterRefusedImagesIsDatedWhenItsFramesCame)
{
    ReplaySource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    QStringList lines;
    ctl.setLogSink([&](int number, const QString& text, bool, const QString&) {
        lines << QString::number(number) + QLatin1Char(' ') + text;
    });
    ctl.setRecordingMode(0);
    constexpr std::int64_t kMs = 10000;
    std::vector<std::int64_t> came;
    for (int stream = 0; stream < 2; ++stream) {
        SCOPED_TRACE(stream);
        ASSERT_EQ(ctl.StartProc(2, 7), 0);
        cam.restart();
        sql("pragma query_only = 1");
        cam.feed(20); // the next is a key frame
        sql("pragma query_only = 0");
        ctl.tmrStartRetry_Timer();
        came.push_back(mrv::brennix::recordingNow(false));
        cam.feed(10);
        ctl.StopProc();
    }
    const auto rows = recs();
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        mrv::brennix::CRecording r;
        QString base = rows[i].file;
        base.chop(4);
        ASSERT_EQ(r.LoadRecording(base.toStdString()), 0);
        ASSERT_EQ(r.TotalFrames(), 10);
        std::int32_t size = 0;
        std::int64_t first = 0;
        r.GetImageData(1, size, first);
        // Stamps lag their frames' arrival by half a second by design.
        EXPECT_GE(first, came[i] - 2000 * kMs) << "dated " << (came[i] - first) / kMs << " ms before it came";
        EXPECT_LE(first, mrv::brennix::recordingNow(false));
    }
    EXPECT_EQ(lines.filter(QRegularExpression("^1053 ")).size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression("^1049 in Gate: StartRecording ")).size(), 2)
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("StartRecording works again after 20 images that could not be recorded")).size(),
              2)
        << lines.join('\n').toStdString();
}

// A continuous recording cut for retention: it ends before the next key
// frame and the next one begins with that frame, none lost; recordings
// that end by their own rules are not cut.
TEST_F(RecordingControl, ACutEndsTheRecordingBeforeAKeyFrameAndTheNextBeginsWithIt)
{
    ReplaySource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    int ended = 0;
    ctl.setUnitFullHandler([&](bool recordingEnded) { ended += recordingEnded; });
    ctl.setRecordingMode(0);
    ASSERT_EQ(ctl.StartProc(2, 7), 0);
    EXPECT_FALSE(ctl.CutAtNextKeyFrame()) << "nothing open yet";
    cam.feed(13); // a key frame every 10
    ASSERT_TRUE(ctl.CutAtNextKeyFrame());
    cam.feed(12);
    ctl.StopProc();
    const auto rows = recs();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(rows[0].frames, 20);
    EXPECT_EQ(framesOnDisk(rows[0]), 20);
    EXPECT_EQ(rows[1].frames, 5);
    EXPECT_EQ(framesOnDisk(rows[1]), 5);

    ctrlRecording alarm(conn_);
    alarm.setFrameSource(&cam);
    alarm.setRecordingMode(3);
    alarm.setRecTime(60);
    ASSERT_EQ(alarm.StartProc(-1, 7), 0);
    cam.feed(3);
    EXPECT_FALSE(alarm.CutAtNextKeyFrame());
    alarm.StopProc();
}

// A recording cut for retention whose next one cannot start: the process
// says it failed while it writes nothing, and records again once a start
// works.
TEST_F(RecordingControl, ACutWhoseNextRecordingCannotStartSaysItFailedUntilOneStarts)
{
    ReplaySource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    std::vector<std::uint8_t> states;
    QObject::connect(&ctl, &ctrlRecording::StateChanged, [&] { states.push_back(ctl.state()); });
    ctl.setRecordingMode(0);
    ASSERT_EQ(ctl.StartProc(2, 7), 0);
    cam.feed(13);
    ASSERT_EQ(ctl.state(), ctrlRecording::Running);
    ASSERT_TRUE(ctl.CutAtNextKeyFrame());
    sql("pragma query_only = 1"); // no row for the next recording
    cam.feed(30);
    EXPECT_EQ(ctl.RecId(), -1);
    EXPECT_EQ(ctl.state(), ctrlRecording::Failed);
    sql("pragma query_only = 0");
    ctl.tmrStartRetry_Timer();
    cam.feed(10);
    EXPECT_EQ(ctl.state(), ctrlRecording::Running);
    EXPECT_NE(ctl.RecId(), -1);
    ctl.StopProc();
    EXPECT_EQ(states, (std::vector<std::uint8_t>{ctrlRecording::Starting, ctrlRecording::Running, ctrlRecording::Failed,
                                                 ctrlRecording::Running, ctrlRecording::Idle}));
    ASSERT_EQ(recs().size(), 2u);
    EXPECT_GT(recs()[1].frames, 0);
}

TEST_F(RecordingControl, AnActivationWithoutItsRowKeepsThePreAlarmFramesForTheRetry)
{
    ReplaySource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    const int& errors = countErrors(ctl);
    ctl.setRecordingMode(9); // a recording per activation, with pre-alarm
    ctl.SetControlInput(10, false);
    ASSERT_EQ(ctl.StartProc(2, 7), 0); // pre-alarm 1 s, post-alarm 2 s
    ASSERT_TRUE(cam.playing);
    cam.feed(40); // the ring is sized once the frame rate is measured (2 s)
    sql("pragma query_only = 1");
    ctl.SetZEMBState("0,4"); // active: the recording cannot get its row
    cam.feed(10);
    // The ring is not flushed into a file set that no row names.
    EXPECT_TRUE(recs().empty());
    EXPECT_TRUE(QDir(home_.filePath("rec")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(errors, 1);
    sql("pragma query_only = 0");
    ctl.tmrStartRetry_Timer(); // the activation opens its recording and flushes the ring
    cam.feed(10);
    ctl.SetZEMBState("0,3");
    ctl.tmrPostAlarm_Timer();
    ctl.tmrPostAlarm_Timer();
    ctl.StopProc();
    const auto rows = recs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].closed);
    EXPECT_GT(rows[0].frames, 10); // the buffered second and the live frames
    EXPECT_EQ(framesOnDisk(rows[0]), rows[0].frames);
    EXPECT_EQ(errors, 1);
}

TEST_F(RecordingControl, AnAlarmTimeOfZeroOrLessEndsAtTheFirstTick)
{
    for (const int seconds : {0, -600}) {
        SCOPED_TRACE(seconds);
        ReplaySource cam(units_);
        ctrlRecording ctl(conn_);
        ctl.setFrameSource(&cam);
        ctl.setRecordingMode(3);
        ctl.setRecTime(seconds);
        ctl.ResetTimer();
        ASSERT_EQ(ctl.StartProc(-1, 7), 0);
        cam.feed(5);
        ASSERT_EQ(ctl.state(), ctrlRecording::Running);
        ctl.tmrPostAlarm_Timer();
        EXPECT_EQ(ctl.state(), ctrlRecording::Idle);
        EXPECT_FALSE(ctl.postAlarmRunning());
        const auto rows = recs();
        ASSERT_FALSE(rows.empty());
        EXPECT_TRUE(rows.back().closed);
    }
}

} // namespace

namespace {

TEST_F(RecordingControl, ACameraThatDropsOutKeepsItsRecordingAndComesBack)
{
    ReplaySource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    ctl.setRecordingMode(0);
    ASSERT_EQ(ctl.StartProc(2, 7), 0);
    cam.feed(10);
    cam.ConnectionBroken();
    EXPECT_EQ(ctl.state(), ctrlRecording::Starting);
    cam.feed(10); // the control reconnected by itself
    EXPECT_EQ(ctl.state(), ctrlRecording::Running);
    ctl.StopProc();
    const auto rows = recs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].frames, 20);
    EXPECT_EQ(framesOnDisk(rows[0]), 20);
}

} // namespace
