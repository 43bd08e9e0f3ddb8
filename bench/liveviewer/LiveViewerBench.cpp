// Run: build/bin/liveviewer_bench [SECONDS] [--repeats N] [--viewers N]
// Time of the interface thread per picture shown by sixteen live viewers
// (default) on one 320x240 H.264 stream each at 25 fps, beside the same
// number of bare camera controls on the same streams: the viewer's own
// handlers are the difference. The viewers are measured with their zoom
// windows closed, then open (each picture also refreshes the zoom window's
// enlarged region). They take turns N times (default 3), each try SECONDS
// long (default 10); each figure is the median of its tries.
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
    double perImage() const { return images ? ms / static_cast<double>(images) : 0.0; }
};

// Interface-thread time over `seconds` after a warm-up, and the pictures
// shown meanwhile, as counted by `images`.
template <typename Count>
Try measure(int seconds, Count images)
{
    runEvents(3000);
    const long first = images();
    const double before = threadCpuMs();
    runEvents(seconds * 1000);
    Try t;
    t.ms = threadCpuMs() - before;
    t.images = images() - first;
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

    // One camera in a private installation, on the peer.
    ClientBenchHome home;
    if (!home.start())
        return 1;
    auto& db = home.db;
    home.addCamera(1, QStringLiteral("Bench"));
    const int port = home.port;

    std::printf("viewers=%d stream=320x240 h264 25fps seconds=%d repeats=%d\n", count, seconds, repeats);
    std::vector<double> viewerTries, zoomTries, controlTries;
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
            viewers = measure(seconds, shown);
            for (auto& x : v)
                x->runCommand(QStringLiteral("zoom"));
            zoomed = measure(seconds, shown);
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
            controls = measure(seconds, [&] { return images; });
            for (auto& x : c)
                x->Stop();
        }
        std::printf("try %d viewers  images=%ld ui_ms=%.0f ui_ms_per_image=%.3f\n", round, viewers.images, viewers.ms,
                    viewers.perImage());
        std::printf("try %d zoomed   images=%ld ui_ms=%.0f ui_ms_per_image=%.3f\n", round, zoomed.images, zoomed.ms,
                    zoomed.perImage());
        std::printf("try %d controls images=%ld ui_ms=%.0f ui_ms_per_image=%.3f\n", round, controls.images, controls.ms,
                    controls.perImage());
        std::fflush(stdout);
        viewerTries.push_back(viewers.perImage());
        zoomTries.push_back(zoomed.perImage());
        controlTries.push_back(controls.perImage());
    }
    const double ours = median(viewerTries), bare = median(controlTries);
    std::printf("viewer  ui_ms_per_image=%.3f (median, zoom window closed)\n", ours);
    std::printf("viewer  ui_ms_per_image=%.3f (median, zoom window open)\n", median(zoomTries));
    std::printf("control ui_ms_per_image=%.3f (median)\n", bare);
    std::printf("ratio_viewer_to_control=%.2f\n", bare > 0 ? ours / bare : 0.0);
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
