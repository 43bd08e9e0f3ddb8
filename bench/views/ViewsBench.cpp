// Run: build/bin/views_bench [SECONDS] [--repeats N] [--cells N]
// A view window of sixteen cells (default; a square layout) playing sixteen
// cameras on the fan-out camera (320x240 H.264 at 25 fps, one encode for
// every client): pictures per cell per second and the process's CPU time,
// beside as many ffmpeg processes decoding the same streams to nothing at the
// same time, in one run. The two take turns N times (default 3), each try
// SECONDS long (default 10); each figure is the median of its tries, and the
// camera's CPU and the pictures it wrote a client are printed beside each
// side's. The ratio compares CPU per picture; none is given when in a try the
// camera used more CPU than the side it fed or wrote a client fewer pictures than
// nine in ten of the try's, or the decoders failed or did fewer frames than asked.
#include "BenchKit.h"
#include "ClientBenchHome.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "views/ViewTimer.h"
#include "views/frmVr.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace mrv::bench;

struct Try {
    long pictures = 0;
    double cpu = 0;
    FanOutCamera::Given camera;
    double perCellPerSecond(int cells, int seconds) const
    {
        return cells && seconds ? static_cast<double>(pictures) / cells / seconds : 0.0;
    }
    double cpuPerPicture() const { return pictures ? cpu / static_cast<double>(pictures) : 0.0; }
};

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
    int qargc = 1;
    QApplication app(qargc, argv);
    mrv::client::ViewTimer::setManualTicks(true); // the cells stay put

    // The view in a private installation: `cells` cameras on the peer in a
    // square layout of at least that many cells.
    ClientBenchHome home;
    if (!home.start())
        return 1;
    auto& db = home.db;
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
        home.addCamera(code, QStringLiteral("Cell %1").arg(code));
        db.Execute(mrv::brennix::Sql("insert into vrcam (cvr,ccam,tm,profileid) values (1,?,?,0)") << code << code);
    }

    std::printf("cells=%d stream=320x240 h264 25fps seconds=%d repeats=%d\n", cells, seconds, repeats);
    std::vector<double> viewRates, viewCpu, ffRates, ffCpu;
    std::string why;
    const auto firstWhy = [&why](const std::string& w) {
        if (why.empty())
            why = w;
    };
    const std::string url = home.url();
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
            runEvents(3000);
            const long first = pictures();
            const auto camera0 = home.camera.mark();
            const double before = processCpuMs();
            runEvents(seconds * 1000);
            view.cpu = processCpuMs() - before;
            view.pictures = pictures() - first;
            view.camera = home.camera.since(camera0);
            v->close();
            delete v;
        }
        // The decoders are measured as the view is: in a window after the
        // same warm-up, without their starts and stream set-ups.
        auto camera0 = home.camera.mark();
        Try ff;
        const DecodeRun decoders = runFfmpegDecoders(url, cells, seconds, 3, [&](bool opens) {
            if (opens)
                camera0 = home.camera.mark();
            else
                ff.camera = home.camera.since(camera0);
        });
        ff.pictures = decoders.frames;
        ff.cpu = decoders.cpuMs;
        firstWhy(cameraShort(view.camera, view.cpu, 25L * seconds * 9 / 10));
        firstWhy(cameraShort(ff.camera, ff.cpu, 25L * seconds * 9 / 10));
        firstWhy(decodersShort(decoders, cells, seconds));
        std::printf("try %d view   pictures_per_cell_per_s=%.2f cpu_ms=%.0f cpu_ms_per_picture=%.3f %s\n", round,
                    view.perCellPerSecond(cells, seconds), view.cpu, view.cpuPerPicture(),
                    givenText(view.camera).c_str());
        std::printf("try %d ffmpeg pictures_per_cell_per_s=%.2f cpu_ms=%.0f cpu_ms_per_picture=%.3f %s\n", round,
                    ff.perCellPerSecond(cells, seconds), ff.cpu, ff.cpuPerPicture(), givenText(ff.camera).c_str());
        std::fflush(stdout);
        viewRates.push_back(view.perCellPerSecond(cells, seconds));
        viewCpu.push_back(view.cpuPerPicture());
        ffRates.push_back(ff.perCellPerSecond(cells, seconds));
        ffCpu.push_back(ff.cpuPerPicture());
    }
    const double ours = median(viewCpu), theirs = median(ffCpu);
    std::printf("view   pictures_per_cell_per_s=%.2f cpu_ms_per_picture=%.3f (median)\n", median(viewRates), ours);
    std::printf("ffmpeg pictures_per_cell_per_s=%.2f cpu_ms_per_picture=%.3f (median)\n", median(ffRates), theirs);
    std::printf("ratio_view_to_ffmpeg=%s\n", ratioText(ours, theirs, why).c_str());
    return 0;
}
