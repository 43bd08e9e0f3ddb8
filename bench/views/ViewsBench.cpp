// Run: build/bin/views_bench [SECONDS] [--repeats N] [--cells N]
// A view window of sixteen cells (default; a square layout) playing sixteen
// cameras on the RTSP peer (320x240 H.264 at 25 fps each): pictures per cell
// per second and the process's CPU time, beside as many ffmpeg processes
// decoding the same streams to nothing at the same time, in one run. The two
// take turns N times (default 3), each try SECONDS long (default 10); each
// figure is the median of its tries. The ratio compares CPU per picture.
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "mrvclient/CameraTables.h"
#include "views/ViewTimer.h"
#include "views/frmVr.h"

#include "TestPeers.h"

#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <mrv/test/TestPaths.h>

namespace {

double cpuMs(const rusage& r)
{
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

double selfCpuMs()
{
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return cpuMs(r);
}

void run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Try {
    long pictures = 0;
    double cpu = 0;
    double perCellPerSecond(int cells, int seconds) const
    {
        return cells && seconds ? static_cast<double>(pictures) / cells / seconds : 0.0;
    }
    double cpuPerPicture() const { return pictures ? cpu / static_cast<double>(pictures) : 0.0; }
};

// `count` ffmpeg decoders of `url` at once for `seconds`: their CPU and the
// frames they decoded.
Try runFfmpegs(const std::string& url, int count, int seconds)
{
    Try t;
    std::vector<std::pair<pid_t, std::string>> children;
    const std::string s = std::to_string(seconds);
    for (int i = 0; i < count; ++i) {
        const std::string log = "/tmp/views_bench_ffmpeg." + std::to_string(::getpid()) + "." + std::to_string(i);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"ffmpeg", "-nostdin", "-hide_banner", "-rtsp_transport", "tcp", "-i", url.c_str(),
                              "-t", s.c_str(), "-f", "null", "-", nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "ffmpeg", &fa, nullptr, const_cast<char**>(argv), environ) == 0)
            children.emplace_back(pid, log);
        posix_spawn_file_actions_destroy(&fa);
    }
    for (const auto& [pid, log] : children) {
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        t.cpu += cpuMs(usage);
        if (FILE* f = std::fopen(log.c_str(), "r")) {
            std::string text;
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                text.append(buf, n);
            std::fclose(f);
            const auto pos = text.rfind("frame=");
            if (pos != std::string::npos)
                t.pictures += std::atol(text.c_str() + pos + 6 + text.substr(pos + 6).find_first_not_of(' '));
        }
        std::remove(log.c_str());
    }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 10, repeats = 3, cells = 16;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc)
            repeats = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--cells") == 0 && i + 1 < argc)
            cells = std::clamp(std::atoi(argv[++i]), 1, 64);
        else
            seconds = std::max(2, std::atoi(argv[i]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    mrv::testpeers::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"), "--alias",
                                 "/axis-media/media.amp=/h264"});
    if (port <= 0) {
        std::fprintf(stderr, "the RTSP peer did not start\n");
        return 1;
    }
    int qargc = 1;
    QApplication app(qargc, argv);
    mrv::client::ViewTimer::setManualTicks(true); // the cells stay put

    // The view in a private installation: `cells` cameras on the peer in a
    // square layout of at least that many cells.
    QTemporaryDir home;
    ::setenv("MORVANE_HOME", home.path().toLocal8Bit().constData(), 1);
    const QString dbPath = home.filePath("vureda.ddd");
    QString error;
    if (!mrv::brennix::SharedDatabase::create(dbPath, &error)) {
        std::fprintf(stderr, "cannot make the database: %s\n", qPrintable(error));
        return 1;
    }
    mrv::client::modVersion::SetAppVersion();
    mrv::brennix::C_DBConnection db;
    db.ADODBConnection()->open(dbPath, &error);
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cells))));
    db.Execute("delete from rgns where cod=200");
    db.Execute("insert into rgnm (cod,nm) values (200,'Bench')");
    db.Execute("insert into vr (cod,nm,rgn,tm,rs) values (1,'Bench',200,'60S',NULL)");
    for (int i = 0; i < side * side; ++i) {
        const double l = static_cast<double>(i % side) / side, t = static_cast<double>(i / side) / side;
        db.Execute(mrv::brennix::Sql("insert into rgns (cod,idx,l,t,r,b) values (200,?,?,?,?,?)")
                   << i << l << t << l + 1.0 / side << t + 1.0 / side);
    }
    for (int code = 1; code <= cells; ++code) {
        db.Execute(mrv::brennix::Sql("insert into ref (cod,nm,brnd,mdl,ip,port,num,flags,imageproc,rtspport) values "
                                     "(?,?,'AXIS','AXIS M1065-L Network Camera','127.0.0.1',?,0,0,'',?)")
                   << code << QStringLiteral("Cell %1").arg(code) << port << port);
        db.Execute(mrv::brennix::Sql("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) "
                                     "values (?,0,'##DEFAULT##',5,0,25,50,15)")
                   << code);
        db.Execute(mrv::brennix::Sql("insert into vrcam (cvr,ccam,tm,profileid) values (1,?,?,0)") << code << code);
    }

    std::printf("cells=%d stream=320x240 h264 25fps seconds=%d repeats=%d\n", cells, seconds, repeats);
    std::vector<double> viewRates, viewCpu, ffRates, ffCpu;
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + "/h264";
    for (int round = 1; round <= repeats; ++round) {
        Try view;
        {
            auto* v = new mrv::client::frmVr;
            v->setAttribute(Qt::WA_DeleteOnClose, false);
            v->setDBConn(&db);
            v->writeUserLog = nullptr;
            v->Cod = 1;
            v->resize(side * 320, side * 254);
            v->show();
            v->Start();
            if (v->camCount() != cells) {
                std::fprintf(stderr, "the view shows %d cameras, not %d\n", v->camCount(), cells);
                return 1;
            }
            const auto pictures = [&] {
                long n = 0;
                for (int i = 0; i < v->cellCount(); ++i)
                    n += v->imagesOf(v->cells()[i].Ctl);
                return n;
            };
            run(3000);
            const long first = pictures();
            const double before = selfCpuMs();
            run(seconds * 1000);
            view.cpu = selfCpuMs() - before;
            view.pictures = pictures() - first;
            v->close();
            delete v;
        }
        const Try ff = runFfmpegs(url, cells, seconds);
        std::printf("try %d view   pictures_per_cell_per_s=%.2f cpu_ms=%.0f cpu_ms_per_picture=%.3f\n", round,
                    view.perCellPerSecond(cells, seconds), view.cpu, view.cpuPerPicture());
        std::printf("try %d ffmpeg pictures_per_cell_per_s=%.2f cpu_ms=%.0f cpu_ms_per_picture=%.3f\n", round,
                    ff.perCellPerSecond(cells, seconds), ff.cpu, ff.cpuPerPicture());
        std::fflush(stdout);
        viewRates.push_back(view.perCellPerSecond(cells, seconds));
        viewCpu.push_back(view.cpuPerPicture());
        ffRates.push_back(ff.perCellPerSecond(cells, seconds));
        ffCpu.push_back(ff.cpuPerPicture());
    }
    const double ours = median(viewCpu), theirs = median(ffCpu);
    std::printf("view   pictures_per_cell_per_s=%.2f cpu_ms_per_picture=%.3f (median)\n", median(viewRates), ours);
    std::printf("ffmpeg pictures_per_cell_per_s=%.2f cpu_ms_per_picture=%.3f (median)\n", median(ffRates), theirs);
    std::printf("ratio_view_to_ffmpeg=%.2f\n", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
