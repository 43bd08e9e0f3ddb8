// Run: build/bin/camctl_bench [SECONDS] [--repeats N]
// CPU time per displayed frame of a 1920x1080 H.264 stream at 25 fps (4
// Mbit/s) shown by the camera control (client, parser, decoder, renderer,
// window), and beside it ffmpeg decoding the same stream to nothing, in one
// run. The stream comes from the fan-out camera: one clip encoded at start,
// its packets written to every client. The two take turns N times (default
// 3), each try SECONDS long (default 10); each figure is the median of its
// tries, as the camera shares the machine and one try moves by about a tenth
// with its load. The camera's CPU and the pictures it wrote a client are
// printed beside each side's; no ratio is given when in a try the camera used
// more CPU than the side it fed or wrote a client fewer than nine in ten of the
// pictures the try asks, or ffmpeg failed or decoded fewer frames than asked.
#include "BenchKit.h"
#include "CameraPeer.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace mrv::bench;

int main(int argc, char** argv)
{
    int seconds = 10, repeats = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc)
            repeats = std::max(1, std::atoi(argv[++i]));
        else
            seconds = std::max(2, std::atoi(argv[i]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    FanOutCamera camera;
    const int port = camera.start("1920x1080", 10, {"--bitrate", "4000"});
    if (port <= 0)
        return 1;
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + "/h264";

    int qargc = 1;
    QApplication app(qargc, argv);
    std::printf("stream=1920x1080 h264 25fps seconds=%d repeats=%d\n", seconds, repeats);
    std::vector<double> oursTries, theirsTries;
    std::string why; // the first try's reason to give no ratio
    const auto firstWhy = [&why](const std::string& w) {
        if (why.empty())
            why = w;
    };
    bool ffmpegRan = true;
    for (int round = 1; round <= repeats; ++round) {
        long images = 0;
        double controlMs = 0;
        FanOutCamera::Given given;
        {
            mrv::camctrl::CMorvaneCamCtrl ctl;
            ctl.resize(960, 540);
            ctl.show();
            QObject::connect(&ctl, &mrv::camctrl::CMorvaneCamCtrl::OnNewImage, [&] { ++images; });
            ctl.setMediaURL(QString::fromStdString(url));
            ctl.Play();
            // Warm-up: connection and the first key frame are not counted.
            runEvents(2000);
            const double before = processCpuMs();
            const long first = images;
            const auto camera0 = camera.mark();
            runEvents(seconds * 1000);
            controlMs = processCpuMs() - before;
            images -= first;
            given = camera.since(camera0);
            ctl.Stop();
        }
        const double ours = images ? controlMs / static_cast<double>(images) : 0.0;
        std::printf("try %d control frames=%ld cpu_ms=%.0f cpu_ms_per_frame=%.2f %s\n", round, images, controlMs, ours,
                    givenText(given).c_str());
        firstWhy(cameraShort(given, controlMs, 25L * seconds * 9 / 10));
        oursTries.push_back(ours);
        // ffmpeg is measured as the control is: in a window after the same
        // warm-up, without its start and stream set-up.
        auto camera0 = camera.mark();
        const DecodeRun decoder = ffmpegRan ? runFfmpegDecoders(url, 1, seconds, 2, [&](bool opens) {
            if (opens)
                camera0 = camera.mark();
            else
                given = camera.since(camera0);
        })
                                            : DecodeRun{};
        if (decoder.ran) {
            const long ffmpegFrames = decoder.frames;
            const double ffmpegMs = decoder.cpuMs;
            const double theirs = ffmpegFrames ? ffmpegMs / static_cast<double>(ffmpegFrames) : 0.0;
            std::string tryWhy = cameraShort(given, ffmpegMs, 25L * seconds * 9 / 10);
            if (tryWhy.empty())
                tryWhy = decodersShort(decoder, 1, seconds);
            firstWhy(tryWhy);
            std::printf("try %d ffmpeg  frames=%ld cpu_ms=%.0f cpu_ms_per_frame=%.2f %s ratio=%s\n", round,
                        ffmpegFrames, ffmpegMs, theirs, givenText(given).c_str(),
                        ratioText(ours, theirs, tryWhy).c_str());
            theirsTries.push_back(theirs);
        } else {
            ffmpegRan = false;
        }
        std::fflush(stdout);
    }
    const double ours = median(oursTries);
    std::printf("control cpu_ms_per_frame=%.2f (median)\n", ours);
    if (ffmpegRan) {
        const double theirs = median(theirsTries);
        std::printf("ffmpeg  cpu_ms_per_frame=%.2f (median)\n", theirs);
        std::printf("ratio_control_to_ffmpeg=%s\n", ratioText(ours, theirs, why).c_str());
    } else {
        std::printf("ffmpeg  not available\n");
    }
    return 0;
}
