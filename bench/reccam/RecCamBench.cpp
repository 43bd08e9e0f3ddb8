// Run: build/bin/reccam_bench [SECONDS [COUNTS]]   (default: 10 1,16,64)
// CPU time per recorded frame when N camera tasks record the same camera at
// once (an RTSP camera on loopback, 1280x720 H.264 at 25 fps):
// recording controls with the camera control in passthrough (no decoding),
// beside N ffmpeg processes copying the stream into files (-c copy), in one
// run. Each client takes SECONDS of pictures counted from its first one:
// ffmpeg by `-t`, each task stopped once it got as many pictures as ffmpeg
// keeps (25 a second and the one at the end). Each side's CPU is its whole
// run, the connections' set-up and stop included; start_ms and stop_ms are
// the parts of ours spent setting the tasks up and stopping them. The camera
// encodes its picture once, at start, into a clip whose packets one thread
// loops to every client (no pipeline per client). The camera's own CPU and
// the fewest and most pictures it wrote to one client of the side are printed
// beside each side's (peer_cpu_ms, peer_frm), and the ratio is not printed
// when the camera used more CPU than the side it fed or wrote a client fewer
// pictures than the run asks for: the camera was measured then.
#include "CameraPeer.h"

#include "CameraFrameSource.h"
#include "ctrlRecording.h"

#include "database/CGlobal.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "recording/TimeHelpers.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using mrv::recording::ctrlRecording;

double cpuMs(const rusage& r)
{
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

struct Figures {
    double cpuMs = 0;
    long frames = 0;
    // What the camera gave the side's clients in the run.
    mrv::bench::FanOutCamera::Given peer;
    // Ours only: CPU of setting the tasks up and of stopping them.
    double startMs = 0, stopMs = 0;
};

// Pictures a client takes: SECONDS of them at 25 a second, and the one at the
// end that ffmpeg's -t keeps.
long asked(int seconds) { return 25L * seconds + 1; }

// Why a run's figures measure the camera rather than the side, or nothing.
QString starved(const Figures& f, int seconds)
{
    return QString::fromStdString(mrv::bench::cameraShort(f.peer, f.cpuMs, 25L * seconds));
}

// N recording controls on camera 7, each stopped once it got the pictures
// asked (or after a minute and the run's length, whatever it got).
Figures runOurs(const QString& conn, int n, int seconds, const mrv::bench::FanOutCamera& camera)
{
    const auto peer0 = camera.mark();
    std::vector<std::unique_ptr<mrv::recording::FrameSource>> sources;
    std::vector<std::unique_ptr<ctrlRecording>> tasks;
    std::vector<long> images(static_cast<std::size_t>(n), 0);
    std::vector<bool> stopped(static_cast<std::size_t>(n), false);
    Figures f;
    double stopCpu = 0;
    int left = n;
    // One event loop for the run, left once every task has stopped: a task
    // is stopped from the event loop as soon as it got its pictures, so the
    // run polls nothing.
    QEventLoop loop;
    rusage before{}, after{}, started{}, stopping{};
    const auto stop = [&](std::size_t at) {
        if (stopped[at])
            return;
        ::getrusage(RUSAGE_SELF, &stopping);
        tasks[at]->StopProc();
        f.frames += tasks[at]->lastFrames();
        ::getrusage(RUSAGE_SELF, &after);
        stopCpu += cpuMs(after) - cpuMs(stopping);
        stopped[at] = true;
        if (--left == 0)
            loop.quit();
    };
    ::getrusage(RUSAGE_SELF, &before);
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        sources.push_back(mrv::recording::makeCameraFrameSource(7));
        tasks.push_back(std::make_unique<ctrlRecording>(conn));
        tasks.back()->setLogSink([](int, const QString&, bool, const QString&) {});
        tasks.back()->setFrameSource(sources.back().get());
        // Each picture the task is handed is counted on its way in.
        auto& source = *sources.back();
        source.NewImage = [taken = source.NewImage, &images, &loop, &stop, at, seconds] {
            taken();
            if (++images[at] == asked(seconds))
                QTimer::singleShot(0, &loop, [&stop, at] { stop(at); });
        };
        tasks.back()->setRecordingMode(10);
        tasks.back()->StartProc(-1, 7);
    }
    ::getrusage(RUSAGE_SELF, &started);
    // Whatever they got, after a minute and the run's length.
    QTimer::singleShot((60 + seconds) * 1000, &loop, [&] {
        for (std::size_t at = 0; at < stopped.size(); ++at)
            stop(at);
    });
    if (left > 0)
        loop.exec();
    ::getrusage(RUSAGE_SELF, &after);
    f.cpuMs = cpuMs(after) - cpuMs(before);
    f.startMs = cpuMs(started) - cpuMs(before);
    f.stopMs = stopCpu;
    f.peer = camera.since(peer0);
    return f;
}

// N ffmpeg processes copying the stream into files for `seconds`.
Figures runFfmpeg(const std::string& url, const QString& dir, int n, int seconds, const mrv::bench::FanOutCamera& camera)
{
    const auto peer0 = camera.mark();
    std::vector<pid_t> pids;
    std::vector<std::string> logs;
    const std::string t = std::to_string(seconds);
    for (int i = 0; i < n; ++i) {
        const std::string log = (dir + QString("/ffmpeg%1.log").arg(i)).toStdString();
        const std::string out = (dir + QString("/ffmpeg%1.mkv").arg(i)).toStdString();
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"ffmpeg", "-nostdin", "-hide_banner", "-y", "-rtsp_transport", "tcp", "-i", url.c_str(),
                              "-t", t.c_str(), "-c", "copy", "-f", "matroska", out.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "ffmpeg", &fa, nullptr, const_cast<char**>(argv), environ) == 0) {
            pids.push_back(pid);
            logs.push_back(log);
        }
        posix_spawn_file_actions_destroy(&fa);
    }
    Figures f;
    for (pid_t pid : pids) {
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        f.cpuMs += cpuMs(usage);
    }
    f.peer = camera.since(peer0);
    for (const std::string& log : logs) {
        QFile file(QString::fromStdString(log));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = file.readAll();
        const qsizetype pos = text.lastIndexOf("frame=");
        if (pos >= 0)
            f.frames += text.mid(pos + 6, 16).trimmed().split(' ').value(0).toLong();
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QList<int> counts{1, 16, 64};
    if (argc > 2) {
        counts.clear();
        for (const QByteArray& c : QByteArray(argv[2]).split(','))
            if (c.toInt() > 0)
                counts.push_back(c.toInt());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("MORVANE_HOME", home.path().toUtf8());
    QDir(home.path()).mkpath("registry");
    QDir(home.path()).mkpath("tmp");
    QApplication app(argc, argv);

    mrv::bench::FanOutCamera camera;
    const int port = camera.start("1280x720");
    if (port <= 0)
        return 1;

    mrv::brennix::modUTC::SetForTests(false);
    mrv::brennix::CGlobal::setGlobalVersion(70);
    const QString file = home.filePath("shared.db");
    const QString rec = home.filePath("rec");
    QString error;
    mrv::brennix::SqlConnection db;
    if (!mrv::brennix::SharedDatabase::create(file, &error) || !db.open(file, &error)) {
        std::fprintf(stderr, "no database: %s\n", error.toUtf8().constData());
        return 1;
    }
    QSqlQuery q(db.database());
    q.exec(QString("insert into ref (cod, nm, brnd, mdl, ip, port, rtspport, usr, pwd, num, pth, um, audio, wm, rtm) "
                   "values (7, 'Bench', 'AXIS', 'AXIS M1065-L Network Camera', '127.0.0.1', %1, %1, '', '', 0, '%2', "
                   "0, 0, 0, 0)")
               .arg(port)
               .arg(rec));
    q.exec("insert into cxprofiles (camid, id, fs, qu, comp, stream, dispatch, flags) values (7, 0, 25, 0, 30, 5, 0, 0)");

    const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + "/axis-media/media.amp";
    std::printf("stream=%s 1280x720 H.264 25 fps, %d s per run; ours: RTSP in HTTP, ffmpeg: RTSP over TCP\n",
                url.c_str(), seconds);
    std::printf("each client takes %ld pictures from its first; peer_frm: the fewest-most pictures the camera wrote "
                "to one client of the side\n",
                asked(seconds));
    std::printf("%6s %14s %10s %14s %12s %9s %14s %10s %14s %12s %9s %8s %10s %10s\n", "tasks", "ours_cpu_ms",
                "frames", "ours_us/frame", "peer_cpu_ms", "peer_frm", "ffmpeg_cpu_ms", "frames", "ffmpeg_us/frm",
                "peer_cpu_ms", "peer_frm", "ratio", "start_ms", "stop_ms");
    for (int n : counts) {
        QDir(rec).removeRecursively();
        QDir().mkpath(rec);
        const Figures ours = runOurs(db.database().connectionName(), n, seconds, camera);
        const Figures ff = runFfmpeg(url, home.path(), n, seconds, camera);
        const double a = ours.frames ? ours.cpuMs * 1000.0 / ours.frames : 0;
        const double b = ff.frames ? ff.cpuMs * 1000.0 / ff.frames : 0;
        QStringList why;
        for (const QString& w : {starved(ours, seconds), starved(ff, seconds)})
            if (!w.isEmpty())
                why << w;
        const std::string ratio = b > 0 && why.isEmpty() ? QString::number(a / b, 'f', 2).toStdString() : "-";
        const auto sent = [](const Figures& f) { return QString("%1-%2").arg(f.peer.least).arg(f.peer.most).toStdString(); };
        std::printf("%6d %14.1f %10ld %14.1f %12.0f %9s %14.1f %10ld %14.1f %12.0f %9s %8s %10.1f %10.1f\n", n,
                    ours.cpuMs, ours.frames, a, ours.peer.cpuMs, sent(ours).c_str(), ff.cpuMs, ff.frames, b,
                    ff.peer.cpuMs, sent(ff).c_str(), ratio.c_str(), ours.startMs, ours.stopMs);
        std::printf("       ratio: %s\n",
                    why.isEmpty() ? ratio.c_str() : ("none (" + why.join("; ") + ")").toUtf8().constData());
        std::fflush(stdout);
    }
    camera.stop();
    return 0;
}
