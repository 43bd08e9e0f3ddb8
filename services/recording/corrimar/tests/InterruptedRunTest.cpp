// The service killed with SIGKILL while it records (as an out-of-memory
// kill, a crash or a power cut ends it): the rows of its recordings stay
// open, and the next start, or `mrvtool rec close-open` while no service
// runs, closes them from the recordings' own files; the retention tool then
// expires them like any other. Rows whose files are gone or damaged stay
// open, and a recording that another live process has open is left alone.
// A database that another program keeps busy across the restart delays the
// closing, for as long as it lasts, but does not leave the rows open.
#include "DatabaseLock.h"
#include "SpineTestSupport.h"
#include "RecPaths.h"
#include "TestPeers.h"

#include "KeepAlive.h"

#include "database/DateValue.h"
#include "database/StatementRetry.h"
#include "mrv/platform/NamedEvent.h"
#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"
#include "recording/RecordingSet.h"
#include "recording/TimeHelpers.h"

#include <csignal>
#include <map>
#include <mrv/test/TestPaths.h>

namespace {

using namespace mrv::corrimar::test;
namespace bt = mrv::brennix;

struct RecsRow {
    QVariant frames, endtime, duration;
    double init = 0;
    QString file;
};

std::map<int, RecsRow> recsRows(Home& home)
{
    std::map<int, RecsRow> rows;
    QSqlQuery q(home.db());
    EXPECT_TRUE(q.exec(QStringLiteral("select id, frames, endtime, duration, inittime, file from recs")));
    while (q.next())
        rows[q.value(0).toInt()] = {q.value(1), q.value(2), q.value(3), q.value(4).toDouble(), q.value(5).toString()};
    q.finish(); // no read lock left while the service or a tool writes
    return rows;
}

bool isOpen(const RecsRow& r) { return r.endtime.isNull() || r.endtime.toDouble() == 0; }

QString baseOf(const QString& file) { return file.left(file.lastIndexOf(QLatin1Char('.'))); }

// Seconds of frames the recording's files hold (-1 when they cannot be
// read); the reader is closed again before this returns, so the files are
// nobody's.
double secondsOnDisk(const QString& file)
{
    bt::CRecording r;
    if (r.LoadRecording(baseOf(file).toStdString()) != 0 || r.TotalFrames() <= 0)
        return -1;
    return static_cast<double>(r.EndTime() - r.StartTime()) / 1e7;
}

int linesWith(const QByteArray& log, const QString& text)
{
    return static_cast<int>(QString::fromLatin1(log).count(text));
}

struct KillCase {
    const char* name;
    int kills;   // runs killed one after the other
    bool byTool; // closed by mrvtool instead of a new start of the service
    int lockedSeconds = 0; // another program holds the database this long across the restart
};

// The case's name, not its bytes, in the test's listing.
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KilledService : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledService, RowsAreClosedFromTheirFilesAndExpireLikeAnyOther)
{
    const KillCase c = GetParam();
    Home home;
    // Frames reach the disk within half a second, so a run has some soon.
    mrv::platform::Registry().writeDword(mrv::platform::kMediaKey, "LazyWriteTimeout", 500);
    mrv::testpeers::PeerProcess camera;
    const int rtsp = camera.start({"/usr/bin/python3", mrv::test::source("scripts/demo/axis_camera.py")});
    ASSERT_GT(rtsp, 0) << "the RTSP peer did not start";
    const QString recdir = home.path(QStringLiteral("recordings"));
    QDir().mkpath(recdir);
    ASSERT_GE(addRecordedCamera(home, rtsp, recdir), 0);
    // Retention stays out: the machine's disk may be short of the default
    // threshold, and the rows followed here must not go.
    home.exec(QStringLiteral("insert into prms (nm, val) values (?, '0')"),
              {QStringLiteral("F") + mrv::recording::RecPaths::MountPointOf(recdir)});
    mrv::platform::NamedEvent::unlink(mrv::supka::KeepAlive::kEventName);

    std::vector<int> killed;
    for (int k = 0; k < c.kills; ++k) {
        ServiceProcess service;
        // A recording of this run with a second of frames on its disk.
        int id = -1;
        ASSERT_TRUE(waitFor(
            [&] {
                for (const auto& [rid, row] : recsRows(home))
                    if ((killed.empty() || rid > killed.back()) && secondsOnDisk(row.file) >= 1.0)
                        id = rid;
                return id >= 0;
            },
            std::chrono::seconds(60)))
            << readFile(home.todayLog()).toStdString();
        ::kill(static_cast<pid_t>(service.process().processId()), SIGKILL);
        ASSERT_TRUE(service.finished(30000));
        killed.push_back(id);
        EXPECT_TRUE(isOpen(recsRows(home).at(id))) << "a killed run closes nothing";
    }

    std::unique_ptr<ServiceProcess> restarted;
    if (c.byTool) {
        int code = 0;
        const QString out = runTool({"rec", "close-open", "--db", home.database()}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        EXPECT_EQ(static_cast<int>(out.count(QStringLiteral("closed="))), c.kills) << out.toStdString();
    } else {
        QProcess holder;
        if (c.lockedSeconds > 0) {
            ASSERT_TRUE(holdDatabaseLocked(holder, home.database(), c.lockedSeconds));
        }
        restarted = std::make_unique<ServiceProcess>();
        // The log line follows the row's update, on a loaded machine seconds
        // later: both are waited for.
        EXPECT_TRUE(waitFor(
            [&] {
                const auto rows = recsRows(home);
                return std::none_of(killed.begin(), killed.end(), [&](int id) { return isOpen(rows.at(id)); }) &&
                       linesWith(readFile(home.todayLog()), QStringLiteral("closed after an interrupted run")) >= c.kills;
            },
            std::chrono::seconds(30 + c.lockedSeconds)))
            << readFile(home.todayLog()).toStdString();
        holder.waitForFinished(30000);
        EXPECT_EQ(linesWith(readFile(home.todayLog()), QStringLiteral("closed after an interrupted run")), c.kills);
    }

    // Each row as a clean stop would have left it, from its files.
    const auto rows = recsRows(home);
    for (int id : killed) {
        const RecsRow& row = rows.at(id);
        bt::CRecording r;
        ASSERT_EQ(r.LoadRecording(baseOf(row.file).toStdString()), 0) << row.file.toStdString();
        EXPECT_GT(r.TotalFrames(), 0);
        EXPECT_EQ(row.frames.toInt(), r.TotalFrames()) << row.file.toStdString();
        // Whole seconds, the last frame inside the row's span.
        const bt::DateMs end = bt::modTimeFuncs::FileTimeToDate(r.EndTime());
        const double lastFrame = end.date + end.ms / 86400000.0;
        EXPECT_GE(row.endtime.toDouble(), lastFrame) << row.file.toStdString();
        EXPECT_LT(row.endtime.toDouble(), std::max(lastFrame + 1.001 / 86400, row.init + 1e-9)) << row.file.toStdString();
        EXPECT_GE(row.duration.toInt(), 1) << "a second of frames at least";
    }

    // Expired, the first of them goes with its files like any recording.
    const QString first = rows.at(killed.front()).file;
    home.exec(QStringLiteral("update recs set cadtime = ? where id = ?"),
              {bt::toDayNumber(QDateTime::currentDateTime().addDays(-1)), killed.front()});
    QProcess retention;
    retention.start(QString(mrv::test::program("ketterly")), {});
    ASSERT_TRUE(retention.waitForFinished(120000));
    // By its file: the running service's next recording may take the freed id.
    const auto left = recsRows(home);
    EXPECT_TRUE(std::none_of(left.begin(), left.end(), [&](const auto& r) { return r.second.file == first; }))
        << readFile(home.path(QStringLiteral("log/Ketterly") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                              QStringLiteral(".log")))
               .toStdString();
    EXPECT_TRUE(bt::RecordingSetFiles(baseOf(first).toStdString()).empty()) << first.toStdString();
    if (restarted) {
        EXPECT_EQ(restarted->terminate(), 0);
    }
    mrv::platform::NamedEvent::unlink(mrv::supka::KeepAlive::kEventName);
}

INSTANTIATE_TEST_SUITE_P(Runs, KilledService,
                         ::testing::Values(KillCase{"KilledOnceClosedAtTheNextStart", 1, false},
                                           KillCase{"KilledTwiceInARow", 2, false},
                                           KillCase{"KilledOnceClosedByTheTool", 1, true},
                                           // Longer than a statement waits for a busy database.
                                           KillCase{"ClosedOnceALockedDatabaseIsFree", 1, false,
                                                    bt::StatementRetry::kGiveUpMs / 1000 + 5}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

TEST(InterruptedRun, UnreadableRowsStayOpenAndRecordingsOfLiveProcessesAreLeftAlone)
{
    Home home;
    const QString recdir = home.path(QStringLiteral("recordings"));
    QDir().mkpath(recdir);
    const double now = bt::toDayNumber(QDateTime::currentDateTime());
    // Row 1: a recording that this (live) process is writing.
    const QString held = recdir + QStringLiteral("/held");
    bt::CActiveRecording writer;
    writer.setFileName(held.toStdString());
    ASSERT_EQ(writer.Initialize(QStringLiteral("Gate"), bt::VF_JPEG, 25), 0);
    const std::int64_t t0 = bt::modTimeFuncs::LocalNowFileTime();
    for (int i = 0; i < 10; ++i)
        writer.AddVideo(QByteArray(4096, static_cast<char>(i)), t0 + i * 400000);
    // Row 2: files gone. Row 3: a descriptor that is not one.
    QFile damaged(recdir + QStringLiteral("/damaged.dsc"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a descriptor");
    damaged.close();
    // Row 4: its run ended before the first frame reached the disk (only
    // the companion file written at the start is there).
    QFile companion(recdir + QStringLiteral("/early.rec"));
    ASSERT_TRUE(companion.open(QIODevice::WriteOnly));
    companion.write(QByteArray(80, '\0'));
    companion.close();
    const QStringList names{QStringLiteral("held"), QStringLiteral("gone"), QStringLiteral("damaged"),
                            QStringLiteral("early")};
    for (int id = 1; id <= 4; ++id)
        home.exec(QStringLiteral("insert into recs (id, camid, rectype, inittime, cadtime, file, whenexpired) "
                                 "values (?, 1, 1, ?, 0, ?, -1)"),
                  {id, now, recdir + QLatin1Char('/') + names[id - 1] + QStringLiteral(".dsc")});

    mrv::platform::NamedEvent::unlink(mrv::supka::KeepAlive::kEventName);
    ServiceProcess service;
    // Rows are taken in id order at the start: the last one's line ends it.
    ASSERT_TRUE(waitFor([&] { return linesWith(readFile(home.todayLog()), recdir + QStringLiteral("/early closed")) == 1; },
                        std::chrono::seconds(30)))
        << readFile(home.todayLog()).toStdString() << service.output().toStdString();
    const QByteArray log = readFile(home.todayLog());
    auto rows = recsRows(home);
    EXPECT_TRUE(isOpen(rows.at(1)));
    EXPECT_TRUE(rows.at(1).frames.isNull()) << "untouched";
    EXPECT_EQ(linesWith(log, held + QStringLiteral(" closed")) + linesWith(log, held + QStringLiteral(" (row 1) left")), 0);
    EXPECT_TRUE(isOpen(rows.at(2)));
    EXPECT_EQ(linesWith(log, recdir + QStringLiteral("/gone (row 2) left open")), 1) << log.toStdString();
    EXPECT_TRUE(isOpen(rows.at(3)));
    EXPECT_EQ(linesWith(log, recdir + QStringLiteral("/damaged (row 3) left open")), 1) << log.toStdString();
    // A recording of no frames, as a clean stop of it leaves it.
    EXPECT_EQ(rows.at(4).frames.toInt(), 0);
    EXPECT_DOUBLE_EQ(rows.at(4).endtime.toDouble(), now);
    EXPECT_EQ(rows.at(4).duration.toInt(), 0);
    EXPECT_EQ(service.terminate(), 0);

    // The tool, while this process still writes row 1's recording.
    int code = 0;
    const QString out = runTool({"rec", "close-open", "--db", home.database()}, &code);
    EXPECT_EQ(code, 1) << "rows that stay open are worth a look: " << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("held=1 "))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("kept=2 "))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("kept=3 "))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("=4 "))) << out.toStdString();
    rows = recsRows(home);
    EXPECT_TRUE(rows.at(1).frames.isNull());
    EXPECT_EQ(writer.finish(), 0);
    mrv::platform::NamedEvent::unlink(mrv::supka::KeepAlive::kEventName);
}

} // namespace
