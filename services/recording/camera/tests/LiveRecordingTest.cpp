// Recording tasks against a real camera: a GStreamer RTSP server on loopback
// reached through the camera control, set up by the camera's driver from the
// shared database, recorded into file sets that the reader and mrvtool open.
#include "CameraFrameSource.h"
#include "PreAlarm.h"
#include "RecordingTestSupport.h"
#include "TmpfsUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <mrv/test/TestPaths.h>

using mrv::recording::CameraFrameSource;
using mrv::recording::ctrlRecording;
using mrv::recording::makeCameraFrameSource;
using namespace recctl_test;

namespace {

// A camera may take long for its first picture on a busy machine (its
// media is made for the first client; a failed try is retried 5 s later).
constexpr int kFirstPicture = 60000;

QApplication& widgets()
{
    static int argc = 1;
    static char name[] = "reccam_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the platform must outlive every widget of the static
    // objects' tear-down.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// The camera: rtsp_camera.py.
class Camera {
public:
    ~Camera() { stop(); }
    int start(const QStringList& options)
    {
        proc_.start("/usr/bin/python3", QStringList{mrv::test::source("services/recording/camera/tests/rtsp_camera.py")} + options);
        if (!proc_.waitForStarted(5000))
            return -1;
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (proc_.canReadLine() || proc_.waitForReadyRead(200)) {
                const QByteArray line = proc_.readLine().trimmed();
                if (line.startsWith("PORT="))
                    return line.mid(5).toInt();
            }
            if (proc_.state() == QProcess::NotRunning)
                return -1;
        }
        return -1;
    }
    // The camera goes away (connections cut, port closed) and comes back.
    void away() { ::kill(static_cast<pid_t>(proc_.processId()), SIGUSR1); }
    void back() { ::kill(static_cast<pid_t>(proc_.processId()), SIGUSR2); }
    void stop()
    {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }

private:
    QProcess proc_;
};

struct RecInfo {
    QString text;
    int frames = -1;
    int format = -1;
    int sections = 0;
};

// `mrvtool rec info` of a recording base.
RecInfo recInfo(const QString& base)
{
    QProcess p;
    p.start(mrv::test::program("mrvtool"), {"rec", "info", base});
    RecInfo info;
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return info;
    const QByteArray out = p.readAllStandardOutput();
    info.text = QString::fromUtf8(out);
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("frames="))
            info.frames = line.mid(7).toInt();
        else if (line.startsWith("format="))
            info.format = line.mid(7).toInt();
        else if (line.startsWith("sections="))
            info.sections = line.mid(9).toInt();
    }
    return info;
}

class LiveTask : public RecordingFixture {
protected:
    void SetUp() override
    {
        widgets();
        RecordingFixture::SetUp();
        sql("update ref set mdl = 'AXIS M1065-L Network Camera'");
        sql("update cxprofiles set fs = 25");
    }
    // Starts the camera and points camera 7 at its port; false when it
    // does not start.
    bool useCamera(Camera& camera, const QStringList& options = {})
    {
        const int port = camera.start(options);
        if (port <= 0)
            return false;
        sql(QString("update ref set port = %1, rtspport = %1").arg(port));
        return true;
    }
    // The task's states as it changes them.
    void follow(ctrlRecording& ctl)
    {
        QObject::connect(&ctl, &ctrlRecording::StateChanged, [this, &ctl] { states_.push_back(ctl.state()); });
    }
    // The last recs row of camera 7: frames and base name.
    std::pair<int, QString> lastRecording()
    {
        QSqlQuery q(QSqlDatabase::database(conn_));
        if (!q.exec("select frames, file from recs where camid = 7 order by id desc") || !q.next())
            return {-1, {}};
        QString base = q.value(1).toString();
        base.chop(4);
        return {q.value(0).toInt(), base};
    }

    std::vector<int> states_;
};

TEST_F(LiveTask, AContinuousTaskRecordsTheStreamAsReceived)
{
    struct Case {
        const char* codec;
        int stream;
        int format;
    };
    for (const Case& c : {Case{"h264", 5, 3}, Case{"h265", 9, 5}}) {
        SCOPED_TRACE(c.codec);
        Camera camera;
        ASSERT_TRUE(useCamera(camera, {"--codec", c.codec}));
        sql(QString("update cxprofiles set stream = %1").arg(c.stream));
        auto source = makeCameraFrameSource(7);
        ASSERT_NE(source, nullptr);
        ctrlRecording ctl(conn_);
        states_.clear();
        follow(ctl);
        ctl.setFrameSource(source.get());
        ctl.setRecordingMode(0);
        ASSERT_EQ(ctl.StartProc(2, 7), 0);
        // The driver's address of the format, credentials kept apart.
        EXPECT_TRUE(ctl.streamSettings().url.contains(QString("videocodec=") + c.codec))
            << ctl.streamSettings().url.toStdString();
        EXPECT_FALSE(ctl.streamSettings().url.contains("@"));
        EXPECT_EQ(ctl.streamSettings().user, "u");
        EXPECT_TRUE(static_cast<CameraFrameSource*>(source.get())->passthrough());
        ASSERT_TRUE(waitFor([&] { return ctl.state() == ctrlRecording::Running; }, kFirstPicture));
        pump(2000);
        ctl.StopProc();
        EXPECT_EQ(states_, (std::vector<int>{0, 1, 3}));
        const auto [frames, base] = lastRecording();
        EXPECT_GE(frames, 25); // about 2 s at 25 frames a second
        const RecInfo info = recInfo(base);
        EXPECT_EQ(info.frames, frames);
        EXPECT_EQ(info.format, c.format);
    }
}

// Frames kept as received wait in their source while the owner's thread is
// busy: they come in stream order once it is free, none comes after the
// task's stop, and a source destroyed with frames waiting is never reached.
TEST_F(LiveTask, FramesWaitingForABusyOwnerComeInOrderAndNoneAfterTheStop)
{
    Camera camera;
    ASSERT_TRUE(useCamera(camera));
    struct Task {
        std::unique_ptr<mrv::recording::FrameSource> source;
        std::unique_ptr<ctrlRecording> ctl;
        std::vector<std::uint32_t> stamps;
    };
    std::vector<Task> tasks(3);
    for (Task& t : tasks) {
        t.source = makeCameraFrameSource(7);
        ASSERT_NE(t.source, nullptr);
        t.ctl = std::make_unique<ctrlRecording>(conn_);
        t.ctl->setFrameSource(t.source.get());
        t.ctl->setRecordingMode(0);
        ASSERT_EQ(t.ctl->StartProc(2, 7), 0);
        auto record = t.source->NewImage;
        t.source->NewImage = [&t, record] {
            std::uint32_t stamp = 0;
            t.source->GetCurrentImageWithTimestamp(&stamp);
            t.stamps.push_back(stamp);
            record();
        };
    }
    ASSERT_TRUE(waitFor(
        [&] {
            return std::all_of(tasks.begin(), tasks.end(),
                               [](const Task& t) { return t.ctl->state() == ctrlRecording::Running; });
        },
        kFirstPicture));
    auto queued = [](Task& t) { return static_cast<CameraFrameSource*>(t.source.get())->queuedFrames(); };
    // The owner's thread is busy (no events) until frames wait in the sources.
    auto busyUntilQueued = [&](Task& t) {
        QDeadlineTimer deadline(30000);
        while (queued(t) < 5 && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return queued(t) >= 5;
    };
    ASSERT_TRUE(busyUntilQueued(tasks[0]));
    const std::size_t before = tasks[0].stamps.size();
    tasks[0].ctl->StopProc();
    EXPECT_EQ(queued(tasks[0]), 0u);
    ASSERT_TRUE(busyUntilQueued(tasks[1]));
    tasks[1].ctl.reset();
    tasks[1].source.reset();
    const std::size_t seen = tasks[2].stamps.size();
    ASSERT_TRUE(waitFor([&] { return tasks[2].stamps.size() >= seen + 10; }, 30000));
    EXPECT_EQ(tasks[0].stamps.size(), before) << "nothing after the stop";
    // A connection made again (a loaded camera may drop one) starts its
    // stamps at 0 again; within one they only grow.
    auto outOfOrder = [](std::uint32_t a, std::uint32_t b) { return b != 0 && b <= a; };
    for (const Task* t : {&tasks[0], &tasks[2]})
        EXPECT_TRUE(std::adjacent_find(t->stamps.begin(), t->stamps.end(), outOfOrder) == t->stamps.end())
            << "stream order";
    tasks[2].ctl->StopProc();
}

// A first frame that waits for a busy owner's thread (many cameras starting
// at once) is stamped from when it came: the recording does not run ahead of
// the stream until the drift check pulls it back.
TEST_F(LiveTask, TheFirstStampIsTheArrivalOfAFrameThatWaitedForABusyOwner)
{
    Camera camera;
    ASSERT_TRUE(useCamera(camera));
    auto source = makeCameraFrameSource(7);
    ASSERT_NE(source, nullptr);
    auto* frames = static_cast<CameraFrameSource*>(source.get());
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(source.get());
    ctl.setRecordingMode(0);
    ASSERT_EQ(ctl.StartProc(2, 7), 0);
    // No events from the start until the first frame has come, and a second
    // more after it.
    QDeadlineTimer deadline(kFirstPicture);
    while (frames->queuedFrames() == 0 && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(frames->queuedFrames(), 0u);
    const std::int64_t came = mrv::brennix::recordingNow(false);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(waitFor([&] { return ctl.state() == ctrlRecording::Running; }, kFirstPicture));
    pump(500);
    ctl.StopProc();
    const QString base = lastRecording().second;
    mrv::brennix::CRecording r;
    ASSERT_EQ(r.LoadRecording(base.toStdString()), 0);
    ASSERT_GT(r.TotalFrames(), 0);
    std::int32_t size = 0;
    std::int64_t first = 0;
    r.GetImageData(1, size, first); // frames count from 1
    // The stamps lag their frames by 500 ms by design; the frame was seen
    // waiting at `came`, so it came no later.
    constexpr std::int64_t kMs = 10000;
    EXPECT_LT(first - (came - 500 * kMs), 250 * kMs) << "first stamp ahead of the arrival by "
                                                      << (first - came) / kMs + 500 << " ms";
}

TEST_F(LiveTask, TheRecordCommandRunsOneTaskAndNamesItsRecording)
{
    Camera camera;
    ASSERT_TRUE(useCamera(camera));
    const QString folder = home_.filePath("by-hand");
    QProcess tool;
    tool.start(mrv::test::program("mrvtool"), {"record", "--db", home_.filePath("shared.db"), "--cam", "7", "--folder", folder,
                              "--seconds", "2"});
    ASSERT_TRUE(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    ASSERT_EQ(tool.exitCode(), 0) << out.toStdString() << tool.readAllStandardError().toStdString();
    QStringList states;
    for (const QString& line : out.split('\n'))
        if (line.startsWith("state="))
            states << line.mid(6);
    EXPECT_EQ(states, (QStringList{"0", "1", "3"}));
    const QRegularExpression last("recid=(\\d+) frames=(\\d+) file=(\\S+)");
    const auto m = last.match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_TRUE(m.captured(3).startsWith(folder + "/"));
    EXPECT_GE(m.captured(2).toInt(), 25);
    QSqlQuery q(QSqlDatabase::database(conn_));
    ASSERT_TRUE(q.exec("select frames, file from recs where id = " + m.captured(1)) && q.next());
    EXPECT_EQ(q.value(0).toInt(), m.captured(2).toInt());
    EXPECT_EQ(q.value(1).toString(), m.captured(3) + ".dsc");
    EXPECT_EQ(recInfo(m.captured(3)).frames, m.captured(2).toInt());
}

// A recording that ends for want of room is followed by starts the full unit
// refuses: the command still names the recording its row holds, not the set
// a refused start had chosen.
TEST_F(LiveTask, TheRecordCommandNamesTheRowsRecordingAfterARefusedStart)
{
    const QString unit = mrv::test::tmpfsMount();
    if (unit.isEmpty()) {
        mrv::test::rerunOnTmpfs(home_.filePath("unit"), "4m");
        return;
    }
    Camera camera;
    ASSERT_TRUE(useCamera(camera));
    QProcess tool;
    tool.start(mrv::test::program("mrvtool"),
               {"record", "--db", home_.filePath("shared.db"), "--cam", "7", "--folder", unit, "--seconds", "20"});
    QString out;
    const auto seen = [&](const char* text) {
        return waitFor(
            [&] {
                out += QString::fromUtf8(tool.readAllStandardOutput());
                return out.contains(text) || tool.state() == QProcess::NotRunning;
            },
            kFirstPicture) &&
               out.contains(text);
    };
    ASSERT_TRUE(seen("state=1")) << out.toStdString();
    // The unit fills up: the recording ends at its next write, and every
    // start after it is refused while the unit stays full.
    QFile filler(unit + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    ASSERT_TRUE(seen("StartRecording no space left")) << out.toStdString();
    ASSERT_TRUE(tool.waitForFinished(120000));
    out += QString::fromUtf8(tool.readAllStandardOutput());
    const auto m = QRegularExpression("recid=(\\d+) frames=(\\d+) file=(\\S+)").match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    QSqlQuery q(QSqlDatabase::database(conn_));
    ASSERT_TRUE(q.exec("select file from recs where id = " + m.captured(1)) && q.next());
    EXPECT_EQ(q.value(0).toString().toStdString(), (m.captured(3) + ".dsc").toStdString());
    EXPECT_TRUE(QFileInfo::exists(m.captured(3) + ".dsc")) << out.toStdString();
}

TEST_F(LiveTask, AMotionTaskRecordsOnlyWhileThePictureMoves)
{
    // Motion above 1 (a tenth of the level) anywhere in the picture; 1 s of
    // pre-alarm, 1 s of post-alarm.
    sql("insert into ivprofiles (camid, profid, proctype, params) values (7, 1, 0, '1|0,0,1000,1000')");
    sql("update progcam set actionopts = '|1#1', ivprofile = 1");
    struct Case {
        const char* pattern;
        bool moving;
    };
    std::map<bool, int> frames;
    for (const Case& c : {Case{"ball", true}, Case{"still", false}}) {
        SCOPED_TRACE(c.pattern);
        Camera camera;
        ASSERT_TRUE(useCamera(camera, {"--pattern", c.pattern}));
        auto source = makeCameraFrameSource(7);
        ctrlRecording ctl(conn_);
        ctl.setFrameSource(source.get());
        ctl.setRecordingMode(1);
        ASSERT_EQ(ctl.StartProc(2, 7), 0);
        // Motion is measured on pictures: this task decodes.
        EXPECT_FALSE(static_cast<CameraFrameSource*>(source.get())->passthrough());
        ASSERT_TRUE(waitFor([&] { return ctl.state() == ctrlRecording::Running; }, kFirstPicture));
        // The task starts as if triggered; past its post-alarm second only
        // motion keeps it recording.
        pump(4000);
        EXPECT_EQ(ctl.alarmActive(), c.moving);
        ctl.StopProc();
        const auto [n, base] = lastRecording();
        frames[c.moving] = n;
        EXPECT_EQ(recInfo(base).frames, n);
    }
    // About 4 s of frames against the first second or so.
    EXPECT_GE(frames[true], 75);
    EXPECT_LT(frames[false], frames[true] / 2);
}

TEST_F(LiveTask, AnAlarmTaskBeginsWithTheCamerasClipAndEndsAfterItsTime)
{
    const QString storage = home_.filePath("storage");
    ASSERT_TRUE(writeCameraClip(storage, home_.filePath("scratch"), units_));
    Camera camera;
    ASSERT_TRUE(useCamera(camera, {"--storage", storage}));
    auto source = makeCameraFrameSource(7);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(source.get());
    ctl.setRecordingMode(3);
    ctl.setDoPreAlarm(true);
    ctl.setRecTime(2);
    ctl.ResetTimer();
    QElapsedTimer t;
    t.start();
    ASSERT_EQ(ctl.StartProc(-1, 7), 0);
    // The alarm time, then the stop once the clip is in.
    ASSERT_TRUE(waitFor([&] { return ctl.state() == ctrlRecording::Idle; }, kFirstPicture + 30000));
    EXPECT_GE(t.elapsed(), 2000);
    ASSERT_NE(ctl.PreAlarm(), nullptr);
    EXPECT_EQ(ctl.PreAlarm()->state(), 3);
    QSqlQuery q(QSqlDatabase::database(conn_));
    ASSERT_TRUE(q.exec("select frames, file, rectype, inittime, endtime from recs where camid = 7") && q.next());
    const int frames = q.value(0).toInt();
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_LT(q.value(3).toDouble(), q.value(4).toDouble());
    mrv::brennix::CRecording r;
    ASSERT_TRUE(open(r, q.value(1).toString()));
    // 20 frames of the camera's clip, then about 2 s of the live stream.
    EXPECT_EQ(r.TotalFrames(), frames);
    EXPECT_GE(frames, 20 + 25);
    QByteArray first, live;
    std::int32_t size = 0;
    std::int64_t t0 = 0, t20 = 0;
    ASSERT_EQ(r.GetImage(1, first, size, t0), 0);
    EXPECT_EQ(first.left(size), units_[0]) << recInfo(q.value(1).toString().chopped(4)).text.toStdString();
    ASSERT_EQ(r.GetImage(21, live, size, t20), 0);
    EXPECT_LT(t0, t20);
    const RecInfo info = recInfo(q.value(1).toString().chopped(4));
    EXPECT_EQ(info.frames, frames) << info.text.toStdString();
}

TEST_F(LiveTask, AControlInputTaskRecordsItsActivationBetweenItsEventRows)
{
    Camera camera;
    ASSERT_TRUE(useCamera(camera));
    auto source = makeCameraFrameSource(7);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(source.get());
    ctl.setRecordingMode(7); // a recording per activation of the input
    ctl.SetControlInput(10, false);
    ctl.setInsertMarkers(true);
    ASSERT_EQ(ctl.StartProc(2, 7), 0);
    ctl.SetZEMBState("0,4"); // input 10 on: the camera connects and records
    ASSERT_TRUE(waitFor([&] { return ctl.RecId() != -1; }, kFirstPicture));
    pump(1500);
    ctl.SetZEMBState("0,0");
    EXPECT_EQ(ctl.RecId(), -1);
    ctl.StopProc();
    QSqlQuery q(QSqlDatabase::database(conn_));
    ASSERT_TRUE(q.exec("select frames, file, inittime, endtime from recs where camid = 7") && q.next());
    const int frames = q.value(0).toInt();
    const QString base = q.value(1).toString().chopped(4);
    const double init = q.value(2).toDouble(), end = q.value(3).toDouble();
    EXPECT_FALSE(q.next()); // one recording
    EXPECT_GE(frames, 25);
    EXPECT_EQ(recInfo(base).frames, frames);
    ASSERT_TRUE(q.exec("select txt, eventdate from events where camid = 7 order by eventdate"));
    std::vector<std::pair<QString, double>> rows;
    while (q.next())
        rows.emplace_back(q.value(0).toString(), q.value(1).toDouble());
    ASSERT_EQ(rows.size(), 2u);
    // The recording lies between its input's ON and OFF rows (a frame's time
    // is the camera's, up to half a second before the computer's).
    const double second = 1.0 / 86400;
    EXPECT_EQ(rows[0].first, "Control ON");
    EXPECT_LT(rows[0].second, init + second);
    EXPECT_EQ(rows[1].first, "Control OFF");
    EXPECT_GT(rows[1].second, end - second);
}

TEST_F(LiveTask, ACameraThatDisappearsKeepsItsFramesAndIsReconnected)
{
    Camera camera;
    ASSERT_TRUE(useCamera(camera));
    auto source = makeCameraFrameSource(7);
    ctrlRecording ctl(conn_);
    follow(ctl);
    ctl.setFrameSource(source.get());
    ctl.setRecordingMode(0);
    ASSERT_EQ(ctl.StartProc(2, 7), 0);
    ASSERT_TRUE(waitFor([&] { return ctl.state() == ctrlRecording::Running; }, kFirstPicture));
    pump(1500);
    camera.away();
    ASSERT_TRUE(waitFor([&] { return ctl.state() == ctrlRecording::Starting; }, 20000));
    // Away for a time the test sets itself, so the gap below cannot be
    // shorter however fast the control notices the break and retries.
    pump(3000);
    // Back on its port; the control connects again by itself.
    camera.back();
    ASSERT_TRUE(waitFor([&] { return ctl.state() == ctrlRecording::Running; }, kFirstPicture));
    pump(1500);
    // Gone again, and the task is stopped while its camera is away.
    camera.away();
    ASSERT_TRUE(waitFor([&] { return ctl.state() == ctrlRecording::Starting; }, 20000));
    ctl.StopProc();
    EXPECT_EQ(states_, (std::vector<int>{0, 1, 0, 1, 0, 3}));
    QSqlQuery q(QSqlDatabase::database(conn_));
    ASSERT_TRUE(q.exec("select count(*), min(frames), min(file) from recs where camid = 7") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1); // one recording across the break
    const int frames = q.value(1).toInt();
    mrv::brennix::CRecording r;
    ASSERT_TRUE(open(r, q.value(2).toString()));
    EXPECT_EQ(r.TotalFrames(), frames);
    // Frames from before and after the break: a gap of seconds between two.
    std::int64_t previous = 0, gap = 0;
    for (int i = 1; i <= frames; ++i) {
        QByteArray img;
        std::int32_t size = 0;
        std::int64_t when = 0;
        ASSERT_EQ(r.GetImage(i, img, size, when), 0);
        if (previous)
            gap = std::max(gap, when - previous);
        previous = when;
    }
    EXPECT_GE(frames, 50);
    EXPECT_GE(gap, 2000 * 10000LL);
}

} // namespace
