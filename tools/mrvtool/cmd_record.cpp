// mrvtool record: runs one camera task of the recording service headless —
// the recording control with the real camera control as its source — prints
// every state change and log line, and at the end the recording it made.
#include "ClientSession.h"
#include "Command.h"

#if __has_include("CameraFrameSource.h")
#include "CameraFrameSource.h"
#include "ctrlRecording.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"

#include <QApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace mrv::tool {
namespace {

// How long a camera may take to send its first picture.
constexpr int kConnectSeconds = 60;

constexpr const char* kUsage = "record --db PATH --cam CODE --folder DIR [--seconds S] "
                               "[--mode continuous|motion|alarm] [--alarm-after S]";

// A program of its own for a motion task (motion settings belong to a
// program camera): the camera's first analysis profile, 2 s before and 3 s
// after motion. Removed again at the end; its code, or -1.
int addMotionProgram(const QString& conn, int cam, const QString& folder, std::string& error)
{
    QSqlQuery q(QSqlDatabase::database(conn));
    q.prepare("select min(profid) from ivprofiles where camid = ?");
    q.addBindValue(cam);
    if (!q.exec() || !q.next() || q.value(0).isNull()) {
        error = "camera " + std::to_string(cam) + " has no analysis profile (ivprofiles) for motion";
        return -1;
    }
    const int profile = q.value(0).toInt();
    if (!q.exec("select coalesce(max(cod), 0) + 1 from prog") || !q.next()) {
        error = "cannot read the programs";
        return -1;
    }
    const int prog = q.value(0).toInt();
    q.prepare("insert into prog (cod, nm, tpe) values (?, 'mrvtool record', 1)");
    q.addBindValue(prog);
    const bool progIn = q.exec();
    q.prepare("insert into progcam (cpr, ccam, pth, audio, actionopts, profileid, ivprofile) "
              "values (?, ?, ?, 0, '|2#3', 0, ?)");
    q.addBindValue(prog);
    q.addBindValue(cam);
    q.addBindValue(folder);
    q.addBindValue(profile);
    if (!progIn || !q.exec()) {
        error = "cannot add the motion program";
        return -1;
    }
    return prog;
}

void removeProgram(const QString& conn, int prog)
{
    QSqlQuery q(QSqlDatabase::database(conn));
    q.prepare("delete from progcam where cpr = ?");
    q.addBindValue(prog);
    q.exec();
    q.prepare("delete from prog where cod = ?");
    q.addBindValue(prog);
    q.exec();
}

int runRecord(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto cam = takeOption(args, "cam", &missing);
    const auto folder = takeOption(args, "folder", &missing);
    const auto seconds = takeOption(args, "seconds", &missing);
    const auto mode = takeOption(args, "mode", &missing);
    const auto alarmAfter = takeOption(args, "alarm-after", &missing);
    if (missing || !args.empty() || !db || !cam || !folder)
        return usage("record");
    int camCode = 0, secs = 10, alarmSecs = 5;
    if (!optionInt(cam, 0, 32767, camCode) || !optionInt(seconds, 0, 86400, secs) ||
        !optionInt(alarmAfter, 0, 86400, alarmSecs))
        return fail("--cam, --seconds and --alarm-after take whole numbers (seconds up to 86400)");
    const std::string kind = mode.value_or("continuous");
    if (kind != "continuous" && kind != "motion" && kind != "alarm")
        return fail("--mode takes continuous, motion or alarm");
    if (alarmAfter && kind != "alarm")
        return fail("--alarm-after belongs to --mode alarm");
    const QString dir = QDir(QString::fromStdString(*folder)).absolutePath();
    if (!QDir().mkpath(dir))
        return fail("cannot make the folder " + *folder);

    const auto app = offscreenApplication();

    brennix::CGlobal::setGlobalVersion(70);
    brennix::SqlConnection sql;
    QString message;
    if (!sql.open(QString::fromStdString(*db), &message))
        return fail("cannot open the database " + *db + ": " + message.toStdString());
    {
        brennix::C_DBConnection probe;
        if (!probe.ADODBConnection()->open(QString::fromStdString(*db), &message))
            return fail("cannot open the database " + *db + ": " + message.toStdString());
        const int schema = brennix::SharedDatabase::detectVersion(probe);
        if (schema != brennix::SharedDatabase::kSchemaVersion)
            return fail("the database has schema version " + std::to_string(schema) + "; update it first");
    }
    const QString conn = sql.database().connectionName();

    auto source = recording::makeCameraFrameSource(camCode);
    recording::ctrlRecording ctl(conn);
    ctl.setFrameSource(source.get());
    ctl.setFolder(dir);
    ctl.setLogSink([](int number, const QString& text, bool error, const QString&) {
        std::printf("log=%d%s %s\n", number, error ? " error" : "", text.toUtf8().constData());
        std::fflush(stdout);
    });
    // The last recording that got its row, and its files: a start refused
    // after it (a full unit) chooses a name of its own that holds nothing.
    std::int32_t recId = -1;
    QString recFile;
    const auto noteRecording = [&] {
        if (ctl.RecId() != -1) {
            recId = ctl.RecId();
            recFile = ctl.recFile();
        }
    };
    QTimer timing;
    timing.setSingleShot(true);
    bool timed = false;
    QObject::connect(&timing, &QTimer::timeout, app.get(), [&] { app->quit(); });
    QObject::connect(&ctl, &recording::ctrlRecording::StateChanged, [&] {
        std::printf("state=%d\n", ctl.state());
        std::fflush(stdout);
        noteRecording();
        if (ctl.state() == recording::ctrlRecording::Idle)
            app->quit();
        // The seconds count from the first picture.
        if (ctl.state() == recording::ctrlRecording::Running && !timing.isActive() && !timed) {
            timed = true;
            timing.start(secs * 1000);
        }
    });

    int prog = -1;
    std::int16_t started = -1;
    if (kind == "continuous") {
        ctl.setRecordingMode(10);
        started = ctl.StartProc(-1, camCode);
    } else if (kind == "motion") {
        std::string error;
        prog = addMotionProgram(conn, camCode, dir, error);
        if (prog < 0)
            return fail(error);
        ctl.setRecordingMode(1);
        started = ctl.StartProc(prog, camCode);
    } else {
        // An alarm recording: the camera's own clip before it, the alarm time
        // after it.
        ctl.setRecordingMode(3);
        ctl.setDoPreAlarm(true);
        ctl.setRecTime(alarmSecs);
        ctl.ResetTimer();
        started = ctl.StartProc(-1, camCode);
    }
    if (started != 0 || ctl.state() == recording::ctrlRecording::Failed) {
        if (prog >= 0)
            removeProgram(conn, prog);
        return fail("the task did not start (no camera " + std::to_string(camCode) +
                    ", no stream address or no camera control; see the log lines)");
    }
    std::printf("url=%s\n", ctl.streamSettings().url.toUtf8().constData());
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, noteRecording);
    poll.start(100);
    // A camera that never sends a picture ends the run after a minute.
    QTimer::singleShot(kConnectSeconds * 1000, app.get(), [&] {
        if (!timed)
            app->quit();
    });
    app->exec();
    noteRecording();
    if (ctl.state() != recording::ctrlRecording::Idle)
        ctl.StopProc();
    if (prog >= 0)
        removeProgram(conn, prog);
    std::printf("recid=%d frames=%d file=%s\n", recId, ctl.lastFrames(), recFile.toUtf8().constData());
    return recId != -1 ? 0 : 1;
}

Registrar reg({"record", kUsage,
               "runs one camera task of the recording service headless and reports the recording it made "
               "(--seconds from the first picture, default 10; --alarm-after: the alarm time of an alarm task, "
               "default 5)",
               runRecord});

} // namespace
} // namespace mrv::tool
#endif
