// Run: build/bin/camctl_bench [SECONDS] [--repeats N]
// CPU time per displayed frame of a 1920x1080 H.264 stream at 25 fps shown
// by the camera control (client, parser, decoder, renderer, window), and
// beside it ffmpeg decoding the same stream to nothing, in one run. The two
// take turns N times (default 3), each try SECONDS long (default 10); each
// figure is the median of its tries, as the camera server shares the machine
// and one try moves by about a tenth with its load.
#include "BenchKit.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "../../media/testpeers/TestPeers.h"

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
    mrv::testpeers::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", std::string(MRV_SOURCE_DIR) + "/bench/camctl/bench_peer.py"});
    if (port <= 0) {
        std::fprintf(stderr, "the RTSP peer did not start\n");
        return 1;
    }
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + "/h264";

    int qargc = 1;
    QApplication app(qargc, argv);
    std::printf("stream=1920x1080 h264 25fps seconds=%d repeats=%d\n", seconds, repeats);
    std::vector<double> oursTries, theirsTries;
    bool ffmpegRan = true;
    for (int round = 1; round <= repeats; ++round) {
        long images = 0;
        double controlMs = 0;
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
            runEvents(seconds * 1000);
            controlMs = processCpuMs() - before;
            images -= first;
            ctl.Stop();
        }
        const double ours = images ? controlMs / static_cast<double>(images) : 0.0;
        std::printf("try %d control frames=%ld cpu_ms=%.0f cpu_ms_per_frame=%.2f\n", round, images, controlMs, ours);
        oursTries.push_back(ours);
        const DecodeRun decoder = ffmpegRan ? runFfmpegDecoders(url, 1, seconds) : DecodeRun{};
        if (decoder.ran) {
            const long ffmpegFrames = decoder.frames;
            const double ffmpegMs = decoder.cpuMs;
            const double theirs = ffmpegFrames ? ffmpegMs / static_cast<double>(ffmpegFrames) : 0.0;
            std::printf("try %d ffmpeg  frames=%ld cpu_ms=%.0f cpu_ms_per_frame=%.2f ratio=%.2f\n", round, ffmpegFrames,
                        ffmpegMs, theirs, theirs > 0 ? ours / theirs : 0.0);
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
        std::printf("ratio_control_to_ffmpeg=%.2f\n", theirs > 0 ? ours / theirs : 0.0);
    } else {
        std::printf("ffmpeg  not available\n");
    }
    return 0;
}
