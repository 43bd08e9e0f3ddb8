// Run: build-bench/bin/playback_bench [SECONDS] [--repeats N] [--clip-seconds S]
// The playback window (offscreen) on a recording of a 1080p H.264 clip at
// 25 fps with a key frame every 50 frames and no B-frames (ffmpeg's
// testsrc2, S seconds, 60 by default), written by "mrvtool rec write": the
// frames it shows per second of wall time playing at 1x and 8x forward from
// the first frame and 4x backward from the last, each for SECONDS (10 by
// default) or until it stops at an end, beside `ffmpeg -i clip -f null -`
// decoding the whole clip in the same run. The window also decodes frames it
// does not show (the frames between two shown ones going forward, the chain
// from the key frame going backward): they are counted as decoded. Stopped,
// the window jumps to the last frame of each group in turn (the whole group
// decoded for it), each jump waited for until its picture is shown ("jump":
// shown is jumps per second). A 1080p JPEG recording of the same source (at
// most 20 s) plays at 8x forward beside ffmpeg decoding its clip. The play
// modes and ffmpeg take turns N times (3 by default); each figure is the
// median of its tries. The ratio compares shown frames per second with the
// frames ffmpeg decodes per second (for "jump", the frames decoded per
// second); none beside an ffmpeg that failed, decoded fewer frames than its
// clip has or was off the CPU most of a try. The window's thread is watched by a 5 ms timer: the longest gap
// between two of its firings is the longest the window's thread was kept
// from its events (ui_stall_ms, median of the tries' longest).
#include "BenchKit.h"

#include "playback/frmVideoPlayer.h"

#include "recording/CRecording.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <mrv/test/TestPaths.h>

namespace {

using namespace mrv::bench;
using mrv::player::frmVideoPlayer;

struct Mode {
    const char* name;
    float speed; // negative: backwards; 0: jumps while stopped
    bool jpeg = false;
};
constexpr Mode kModes[] = {{"1x", 1}, {"8x", 8}, {"-4x", -4}, {"jump", 0}, {"jpeg 8x", 8, true}};
constexpr int kGroup = 50;

struct Try {
    long shown = 0;
    long decoded = 0; // shown and hidden
    double wallMs = 0;
    double cpuMs = 0;
    double stallMs = 0; // the longest gap between two firings of a 5 ms timer
    double shownPerSecond() const { return wallMs > 0 ? shown * 1000.0 / wallMs : 0.0; }
    double decodedPerSecond() const { return wallMs > 0 ? decoded * 1000.0 / wallMs : 0.0; }
    double cpuPerShown() const { return shown ? cpuMs / static_cast<double>(shown) : 0.0; }
};

// The longest gap between two firings of a 5 ms timer on this thread.
struct StallWatch {
    explicit StallWatch(double& longest) : longest_(longest)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
            last_ = now;
        });
        last_ = std::chrono::steady_clock::now();
        timer_.start();
    }
    // The gap still open at the end counts too.
    ~StallWatch()
    {
        const auto now = std::chrono::steady_clock::now();
        longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
    }
    double& longest_;
    QTimer timer_;
    std::chrono::steady_clock::time_point last_;
};

// Stopped, to the last frame of each group in turn, each jump waited for
// until its picture is shown, for at most `seconds`.
void jumpAround(frmVideoPlayer& w, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::int32_t target = 0;
    bool shown = false;
    QEventLoop wait;
    QObject::connect(&w, &frmVideoPlayer::FrameShown, &wait, [&](std::int32_t n) {
        if (n == target) {
            shown = true;
            wait.quit();
        }
    });
    // A picture that never comes ends the try rather than the bench.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &wait, &QEventLoop::quit);
    for (std::int32_t n = kGroup; std::chrono::steady_clock::now() < end; n += kGroup) {
        target = n > w.TotalFrames() ? kGroup : n;
        n = target;
        shown = false;
        w.SetFrame(target, true, true, false);
        // What an operator's window does between two moves: its events.
        QCoreApplication::processEvents();
        if (!shown) {
            giveUp.start(30000);
            wait.exec();
            if (!shown)
                return;
        }
    }
}

// One play of the recording at `mode` for at most `seconds`.
Try play(const std::string& base, const Mode& mode, int seconds)
{
    auto rec = std::make_unique<mrv::brennix::CRecording>();
    if (rec->LoadRecording(base) != 0)
        return {};
    frmVideoPlayer w;
    w.setRecID(-1);
    w.setRecDSC(std::move(rec));
    w.show();
    if (mode.speed < 0)
        w.SetFrame(w.TotalFrames(), true, true, false);
    Try t;
    QObject::connect(&w, &frmVideoPlayer::FrameShown, &w, [&] {
        ++t.shown;
        t.decoded += 1 + w.HiddenDecodes();
    });
    QEventLoop loop;
    // Pause is enabled exactly while it plays, at any speed.
    QObject::connect(&w, &frmVideoPlayer::PlayStateChanged, &loop, [&] {
        if (!w.key(QStringLiteral("pause"))->isEnabled())
            loop.quit();
    });
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    auto watch = std::make_unique<StallWatch>(t.stallMs);
    const double cpu0 = processCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    if (mode.speed == 0) {
        jumpAround(w, seconds);
    } else {
        if (mode.speed == 1) {
            w.DoPlay(true);
        } else {
            w.FastSpeed = std::abs(mode.speed);
            w.key(mode.speed < 0 ? QStringLiteral("fback") : QStringLiteral("fford"))->setChecked(true);
            w.DoPlay(false);
        }
        loop.exec();
    }
    t.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    t.cpuMs = processCpuMs() - cpu0;
    watch.reset();
    w.DoStop(false);
    return t;
}

// ffmpeg decoding `clip` to nothing: frames per second and CPU ms a frame.
// ffmpeg decoding `clip` of `asked` frames; `why` gets the first reason a
// run was no yardstick (see starvedPeer).
bool ffmpegDecode(const std::string& clip, long asked, double& rate, double& cpuPerFrame, std::string& why)
{
    const ProgramRun ff = runProgram({"ffmpeg", "-nostdin", "-hide_banner", "-i", clip, "-f", "null", "-"});
    const long frames = ffmpegFrames(ff.err);
    if (ff.exitCode != 0 || frames <= 0)
        return false;
    rate = frames * 1000.0 / ff.wallMs;
    cpuPerFrame = ff.cpuMs / frames;
    if (why.empty())
        why = starvedPeer(ff, frames, asked);
    return true;
}

// A recording of `clip` in `format` at 25 fps; its frame count (0: failed).
long writeRecording(const std::string& clip, const std::string& base, const char* format)
{
    const ProgramRun written = runProgram(
        {mrv::test::program("mrvtool"), "rec", "write", base, "--from", clip, "--format", format, "--fps", "25"});
    if (written.exitCode != 0) {
        std::fprintf(stderr, "playback_bench: mrvtool rec write failed: %s\n", written.err.c_str());
        return 0;
    }
    mrv::brennix::CRecording rec;
    if (rec.LoadRecording(base) != 0) {
        std::fprintf(stderr, "playback_bench: the recording cannot be opened\n");
        return 0;
    }
    return rec.TotalFrames();
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 10, repeats = 3, clipSeconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc)
            repeats = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--clip-seconds") == 0 && i + 1 < argc)
            clipSeconds = std::clamp(std::atoi(argv[++i]), 4, 600);
        else
            seconds = std::max(1, std::atoi(argv[i]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QApplication app(qargc, argv);

    QTemporaryDir dir;
    const std::string clip = dir.filePath(QStringLiteral("clip.h264")).toStdString();
    const std::string base = dir.filePath(QStringLiteral("clip")).toStdString();
    const std::string jpegClip = dir.filePath(QStringLiteral("clip.mjpeg")).toStdString();
    const std::string jpegBase = dir.filePath(QStringLiteral("jpeg")).toStdString();
    const std::string source = "testsrc2=size=1920x1080:rate=25:duration=";
    const ProgramRun made = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        source + std::to_string(clipSeconds), "-pix_fmt", "yuv420p", "-c:v", "libx264",
                                        "-preset", "veryfast", "-bf", "0", "-g", std::to_string(kGroup), "-keyint_min",
                                        std::to_string(kGroup), "-sc_threshold", "0", "-f", "h264", clip});
    const ProgramRun madeJpeg =
        runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    source + std::to_string(std::min(clipSeconds, 20)), "-c:v", "mjpeg", "-q:v", "5", "-f", "mjpeg",
                    jpegClip});
    if (made.exitCode != 0 || madeJpeg.exitCode != 0) {
        std::fprintf(stderr, "playback_bench: ffmpeg could not make the clips: %s%s\n", made.err.c_str(),
                     madeJpeg.err.c_str());
        return 1;
    }
    const long frames = writeRecording(clip, base, "h264");
    const long jpegFrames = writeRecording(jpegClip, jpegBase, "jpeg");
    if (frames <= 0 || jpegFrames <= 0)
        return 1;

    std::printf("clip=1920x1080 h264 25fps gop=%d frames=%ld jpeg_frames=%ld seconds=%d repeats=%d\n", kGroup,
                frames, jpegFrames, seconds, repeats);
    std::vector<std::vector<double>> shownRates(std::size(kModes)), decodedRates(std::size(kModes)),
        cpuPerShown(std::size(kModes)), stalls(std::size(kModes));
    std::vector<double> ffRates, ffCpu, ffJpegRates, ffJpegCpu;
    std::string why, jpegWhy;
    for (int round = 1; round <= repeats; ++round) {
        for (std::size_t m = 0; m < std::size(kModes); ++m) {
            const Try t = play(kModes[m].jpeg ? jpegBase : base, kModes[m], seconds);
            std::printf("try %d play %-7s shown_fps=%.1f decoded_fps=%.1f cpu_ms_per_shown=%.2f ui_stall_ms=%.1f "
                        "wall_s=%.1f\n",
                        round, kModes[m].name, t.shownPerSecond(), t.decodedPerSecond(), t.cpuPerShown(), t.stallMs,
                        t.wallMs / 1000);
            stalls[m].push_back(t.stallMs);
            shownRates[m].push_back(t.shownPerSecond());
            decodedRates[m].push_back(t.decodedPerSecond());
            cpuPerShown[m].push_back(t.cpuPerShown());
        }
        double rate = 0, cpu = 0, jpegRate = 0, jpegCpu = 0;
        if (!ffmpegDecode(clip, frames, rate, cpu, why)
            || !ffmpegDecode(jpegClip, jpegFrames, jpegRate, jpegCpu, jpegWhy)) {
            std::fprintf(stderr, "playback_bench: ffmpeg could not decode the clips\n");
            return 1;
        }
        std::printf("try %d ffmpeg decoded_fps=%.1f cpu_ms_per_frame=%.2f jpeg decoded_fps=%.1f "
                    "cpu_ms_per_frame=%.2f\n",
                    round, rate, cpu, jpegRate, jpegCpu);
        std::fflush(stdout);
        ffRates.push_back(rate);
        ffCpu.push_back(cpu);
        ffJpegRates.push_back(jpegRate);
        ffJpegCpu.push_back(jpegCpu);
    }
    const double ffRate = median(ffRates), ffJpegRate = median(ffJpegRates);
    std::printf("ffmpeg decoded_fps=%.1f cpu_ms_per_frame=%.2f jpeg decoded_fps=%.1f cpu_ms_per_frame=%.2f "
                "(median)\n",
                ffRate, median(ffCpu), ffJpegRate, median(ffJpegCpu));
    for (std::size_t m = 0; m < std::size(kModes); ++m) {
        const double shown = median(shownRates[m]);
        const double peer = kModes[m].jpeg ? ffJpegRate : ffRate;
        // A jump is measured by the frames it decodes, the others by what they show.
        const double ours = kModes[m].speed == 0 ? median(decodedRates[m]) : shown;
        std::printf("play %-7s shown_fps=%.1f decoded_fps=%.1f cpu_ms_per_shown=%.2f ui_stall_ms=%.1f "
                    "ratio_to_ffmpeg=%s (median)\n",
                    kModes[m].name, shown, median(decodedRates[m]), median(cpuPerShown[m]), median(stalls[m]),
                    ratioText(ours, peer, kModes[m].jpeg ? jpegWhy : why).c_str());
    }
    return 0;
}
