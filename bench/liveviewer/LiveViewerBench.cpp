// Run: build/bin/liveviewer_bench [SECONDS] [--repeats N] [--viewers N]
// Time of the interface thread per picture shown by sixteen live viewers
// (default) on one 320x240 H.264 stream each at 25 fps, beside the same
// number of bare camera controls on the same streams: the viewer's own
// handlers are the difference. The viewers are measured with their zoom
// windows closed, then open (each picture also refreshes the zoom window's
// enlarged region). They take turns N times (default 3), each try SECONDS
// long (default 10); each figure is the median of its tries. The streams come
// from the fan-out camera (one encode for every client), whose CPU and the
// pictures it wrote a client are printed beside each try's; no ratio is given
// when in a try the camera used more CPU than the process it fed or wrote a
// client fewer than nine in ten of the pictures the try asks.
// Then camctl_bench (the camera control on one 1080p stream, beside ffmpeg)
// runs from the same folder and its summary is printed, so that the one run
// shows both figures and their ratio.
#include "BenchKit.h"
#include "ClientBenchHome.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "liveviewer/frmCamViewerb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace mrv::bench;

struct Try {
    long images = 0;
    double ms = 0;
    double processMs = 0; // the whole process's CPU meanwhile
    FanOutCamera::Given camera;
    double perImage() const { return images ? ms / static_cast<double>(images) : 0.0; }
};

// Interface-thread time over `seconds` after a warm-up, and the pictures
// shown meanwhile, as counted by `images`; the process's CPU and what the
// camera gave meanwhile.
template <typename Count>
Try measure(const FanOutCamera& camera, int seconds, Count images)
{
    runEvents(3000);
    const long first = images();
    const auto camera0 = camera.mark();
    const double process0 = processCpuMs();
    const double before = threadCpuMs();
    runEvents(seconds * 1000);
    Try t;
    t.ms = threadCpuMs() - before;
    t.processMs = processCpuMs() - process0;
    t.images = images() - first;
    t.camera = camera.since(camera0);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 10, repeats = 3, count = 16;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc)
            repeats = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--viewers") == 0 && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else
            seconds = std::max(2, std::atoi(argv[i]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QApplication app(qargc, argv);

    // One camera in a private installation, on the fan-out camera.
    ClientBenchHome home;
    if (!home.start())
        return 1;
    auto& db = home.db;
    home.addCamera(1, QStringLiteral("Bench"));
    const int port = home.port;

    std::printf("viewers=%d stream=320x240 h264 25fps seconds=%d repeats=%d\n", count, seconds, repeats);
    std::vector<double> viewerTries, zoomTries, controlTries;
    std::string why; // the first try's reason to give no ratio
    for (int round = 1; round <= repeats; ++round) {
        Try viewers, zoomed, controls;
        {
            std::vector<std::unique_ptr<mrv::client::frmCamViewerb>> v;
            for (int i = 0; i < count; ++i) {
                v.push_back(std::make_unique<mrv::client::frmCamViewerb>());
                v.back()->setAttribute(Qt::WA_DeleteOnClose, false);
                v.back()->setDBConn(&db);
                v.back()->writeUserLog = nullptr;
                if (v.back()->ShowCamera(1, 255, 255, 0) != 0) {
                    std::fprintf(stderr, "the viewer cannot show the camera\n");
                    return 1;
                }
                v.back()->resize(320, 250);
                v.back()->show();
            }
            const auto shown = [&] {
                long n = 0;
                for (auto& x : v)
                    n += x->imagesShown();
                return n;
            };
            viewers = measure(home.camera, seconds, shown);
            for (auto& x : v)
                x->runCommand(QStringLiteral("zoom"));
            zoomed = measure(home.camera, seconds, shown);
        }
        {
            std::vector<std::unique_ptr<mrv::camctrl::CMorvaneCamCtrl>> c;
            long images = 0;
            const QString url = QStringLiteral("rtsp://127.0.0.1:%1/h264").arg(port);
            for (int i = 0; i < count; ++i) {
                c.push_back(std::make_unique<mrv::camctrl::CMorvaneCamCtrl>());
                c.back()->resize(320, 240);
                c.back()->show();
                QObject::connect(c.back().get(), &mrv::camctrl::CMorvaneCamCtrl::OnNewImage, [&] { ++images; });
                c.back()->setMediaURL(url);
                c.back()->Play();
            }
            controls = measure(home.camera, seconds, [&] { return images; });
            for (auto& x : c)
                x->Stop();
        }
        for (const auto& [name, t] : {std::pair{"viewers ", &viewers}, {"zoomed  ", &zoomed}, {"controls", &controls}}) {
            std::printf("try %d %s images=%ld ui_ms=%.0f ui_ms_per_image=%.3f cpu_ms=%.0f %s\n", round, name, t->images,
                        t->ms, t->perImage(), t->processMs, givenText(t->camera).c_str());
            const std::string w = cameraShort(t->camera, t->processMs, 25L * seconds * 9 / 10);
            if (why.empty())
                why = w;
        }
        std::fflush(stdout);
        viewerTries.push_back(viewers.perImage());
        zoomTries.push_back(zoomed.perImage());
        controlTries.push_back(controls.perImage());
    }
    const double ours = median(viewerTries), bare = median(controlTries);
    std::printf("viewer  ui_ms_per_image=%.3f (median, zoom window closed)\n", ours);
    std::printf("viewer  ui_ms_per_image=%.3f (median, zoom window open)\n", median(zoomTries));
    std::printf("control ui_ms_per_image=%.3f (median)\n", bare);
    std::printf("ratio_viewer_to_control=%s\n", ratioText(ours, bare, why).c_str());
    std::fflush(stdout);

    // The camera control's own benchmark, from the same folder.
    const QString camctl = QDir(QCoreApplication::applicationDirPath()).filePath("camctl_bench");
    if (QFile::exists(camctl)) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(camctl, {QString::number(seconds), "--repeats", QString::number(repeats)});
        p.waitForFinished(-1);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString& line : out.split('\n'))
            if (line.contains("(median)") || line.startsWith("ratio") || line.startsWith("stream="))
                std::printf("camctl_bench: %s\n", qPrintable(line));
    } else {
        std::printf("camctl_bench: not built beside this program\n");
    }
    return 0;
}
