// Run: build/bin/camctl_bench [SECONDS] [--repeats N]
// CPU time per displayed frame of a 1920x1080 H.264 stream at 25 fps shown
// by the camera control (client, parser, decoder, renderer, window), and
// beside it ffmpeg decoding the same stream to nothing, in one run. The two
// take turns N times (default 3), each try SECONDS long (default 10); each
// figure is the median of its tries, as the camera server shares the machine
// and one try moves by about a tenth with its load.
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "../../media/testpeers/TestPeers.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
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

namespace {

double cpuMs(const rusage& r)
{
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

// ffmpeg on the stream for `seconds`: CPU milliseconds and decoded frames.
bool runFfmpeg(const std::string& url, int seconds, double& ms, long& frames)
{
    const std::string log = "/tmp/camctl_bench_ffmpeg." + std::to_string(::getpid());
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const std::string t = std::to_string(seconds);
    const char* argv[] = {"ffmpeg", "-nostdin", "-hide_banner", "-rtsp_transport", "tcp", "-i", url.c_str(), "-t", t.c_str(),
                          "-f", "null", "-", nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "ffmpeg", &fa, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return false;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    ms = cpuMs(usage);
    frames = 0;
    if (FILE* f = std::fopen(log.c_str(), "r")) {
        char buf[4096];
        std::string text;
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
        const auto pos = text.rfind("frame=");
        if (pos != std::string::npos)
            frames = std::atol(text.c_str() + pos + 6 + text.substr(pos + 6).find_first_not_of(' '));
    }
    std::remove(log.c_str());
    return true;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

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
            auto run = [](int ms) {
                QEventLoop loop;
                QTimer::singleShot(ms, &loop, &QEventLoop::quit);
                loop.exec();
            };
            run(2000);
            rusage before{}, after{};
            ::getrusage(RUSAGE_SELF, &before);
            const long first = images;
            run(seconds * 1000);
            ::getrusage(RUSAGE_SELF, &after);
            images -= first;
            controlMs = cpuMs(after) - cpuMs(before);
            ctl.Stop();
        }
        const double ours = images ? controlMs / static_cast<double>(images) : 0.0;
        std::printf("try %d control frames=%ld cpu_ms=%.0f cpu_ms_per_frame=%.2f\n", round, images, controlMs, ours);
        oursTries.push_back(ours);
        double ffmpegMs = 0;
        long ffmpegFrames = 0;
        if (ffmpegRan && runFfmpeg(url, seconds, ffmpegMs, ffmpegFrames)) {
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
