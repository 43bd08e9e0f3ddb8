// Run: build-bench/bin/playback_bench [SECONDS] [--repeats N] [--clip-seconds S]
// The playback window (offscreen) on a recording of a 1080p H.264 clip at
// 25 fps with a key frame every 50 frames and no B-frames (ffmpeg's
// testsrc2, S seconds, 60 by default), written by "mrvtool rec write": the
// frames it shows per second of wall time playing at 1x and 8x forward from
// the first frame and 4x backward from the last, each for SECONDS (10 by
// default) or until it stops at an end, beside `ffmpeg -i clip -f null -`
// decoding the whole clip in the same run. The window also decodes frames it
// does not show (the frames between two shown ones going forward, the chain
// from the key frame going backward): they are counted as decoded. The play
// modes and ffmpeg take turns N times (3 by default); each figure is the
// median of its tries. The ratio compares shown frames per second with the
// frames ffmpeg decodes per second. The window's thread is watched by a 5 ms
// timer: the longest gap between two of its firings is the longest the
// window's thread was kept from its events (ui_stall_ms, median of the tries'
// longest).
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
    float speed; // negative: backwards
};
constexpr Mode kModes[] = {{"1x", 1}, {"8x", 8}, {"-4x", -4}};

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
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(5);
    auto last = std::chrono::steady_clock::now();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        t.stallMs = std::max(t.stallMs, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    watch.start();
    const double cpu0 = processCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    if (mode.speed == 1) {
        w.DoPlay(true);
    } else {
        w.FastSpeed = std::abs(mode.speed);
        w.key(mode.speed < 0 ? QStringLiteral("fback") : QStringLiteral("fford"))->setChecked(true);
        w.DoPlay(false);
    }
    loop.exec();
    t.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    t.cpuMs = processCpuMs() - cpu0;
    w.DoStop(false);
    return t;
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
    const ProgramRun made = runProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=size=1920x1080:rate=25:duration=" + std::to_string(clipSeconds), "-pix_fmt", "yuv420p", "-c:v",
         "libx264", "-preset", "veryfast", "-bf", "0", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-f",
         "h264", clip});
    if (made.exitCode != 0) {
        std::fprintf(stderr, "playback_bench: ffmpeg could not make the clip: %s\n", made.err.c_str());
        return 1;
    }
    const ProgramRun written = runProgram(
        {mrv::test::program("mrvtool"), "rec", "write", base, "--from", clip, "--format", "h264", "--fps", "25"});
    if (written.exitCode != 0) {
        std::fprintf(stderr, "playback_bench: mrvtool rec write failed: %s\n", written.err.c_str());
        return 1;
    }
    long frames = 0;
    {
        mrv::brennix::CRecording rec;
        if (rec.LoadRecording(base) != 0) {
            std::fprintf(stderr, "playback_bench: the recording cannot be opened\n");
            return 1;
        }
        frames = rec.TotalFrames();
    }

    std::printf("clip=1920x1080 h264 25fps gop=50 frames=%ld seconds=%d repeats=%d\n", frames, seconds, repeats);
    std::vector<std::vector<double>> shownRates(std::size(kModes)), decodedRates(std::size(kModes)),
        cpuPerShown(std::size(kModes)), stalls(std::size(kModes));
    std::vector<double> ffRates, ffCpu;
    for (int round = 1; round <= repeats; ++round) {
        for (std::size_t m = 0; m < std::size(kModes); ++m) {
            const Try t = play(base, kModes[m], seconds);
            std::printf("try %d play %-3s shown_fps=%.1f decoded_fps=%.1f cpu_ms_per_shown=%.2f ui_stall_ms=%.1f "
                        "wall_s=%.1f\n",
                        round, kModes[m].name, t.shownPerSecond(), t.decodedPerSecond(), t.cpuPerShown(), t.stallMs,
                        t.wallMs / 1000);
            stalls[m].push_back(t.stallMs);
            shownRates[m].push_back(t.shownPerSecond());
            decodedRates[m].push_back(t.decodedPerSecond());
            cpuPerShown[m].push_back(t.cpuPerShown());
        }
        const ProgramRun ff = runProgram({"ffmpeg", "-nostdin", "-hide_banner", "-i", clip, "-f", "null", "-"});
        const long ffFrames = ffmpegFrames(ff.err);
        if (ff.exitCode != 0 || ffFrames <= 0) {
            std::fprintf(stderr, "playback_bench: ffmpeg could not decode the clip\n");
            return 1;
        }
        const double rate = ffFrames * 1000.0 / ff.wallMs;
        std::printf("try %d ffmpeg decoded_fps=%.1f cpu_ms_per_frame=%.2f\n", round, rate, ff.cpuMs / ffFrames);
        std::fflush(stdout);
        ffRates.push_back(rate);
        ffCpu.push_back(ff.cpuMs / ffFrames);
    }
    const double ffRate = median(ffRates);
    std::printf("ffmpeg decoded_fps=%.1f cpu_ms_per_frame=%.2f (median)\n", ffRate, median(ffCpu));
    for (std::size_t m = 0; m < std::size(kModes); ++m) {
        const double shown = median(shownRates[m]);
        std::printf("play %-3s shown_fps=%.1f decoded_fps=%.1f cpu_ms_per_shown=%.2f ui_stall_ms=%.1f "
                    "ratio_shown_to_ffmpeg=%.3f (median)\n",
                    kModes[m].name, shown, median(decodedRates[m]), median(cpuPerShown[m]), median(stalls[m]),
                    ffRate > 0 ? shown / ffRate : 0.0);
    }
    return 0;
}
