// Run: build-bench/bin/smartsearch_bench [--clip-seconds S] [--repeats N]
// The zone search of every frame ("run", one zone over the right half) on a
// recording of a 1280x720 H.264 clip at 25 fps with a key frame every 50
// frames and no B-frames (ffmpeg's testsrc2, S seconds, 30 by default),
// written by "mrvtool rec write": frames analysed per second of wall time
// and CPU milliseconds per frame, beside
// `ffmpeg -i clip -vf scale=160:-1,format=gray -f null -` (decoding and
// reducing each picture to the grey 160-pixel width the motion filter
// analyses) in the same run. The two take turns N times (3 by default);
// each figure is the median of its tries, and the ratio is our frames per
// second to ffmpeg's; none is printed when ffmpeg did fewer frames than
// the clip has or had the CPU for less than half of its wall time in a try.
#include "BenchKit.h"

#include "smartsearch/ZoneSearch.h"

#include "recording/CRecording.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <mrv/test/TestPaths.h>

namespace {

using mrv::bench::median;
using mrv::bench::processCpuMs;
using mrv::bench::ProgramRun;
using mrv::bench::runProgram;
using mrv::bench::starvedPeer;

struct Try {
    double fps = 0;
    double cpuPerFrame = 0;
};

bool search(const std::string& base, Try& out)
{
    mrv::brennix::CRecording rec;
    if (rec.LoadRecording(base) != 0)
        return false;
    mrv::smartsearch::ZoneSearch zs(rec);
    const double cpu0 = processCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    if (!zs.Run({{500, 0, 999, 999}}, false, 0, rec.TotalFrames() - 1)) {
        std::fprintf(stderr, "smartsearch_bench: %s\n", zs.Error().toStdString().c_str());
        return false;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    out.fps = zs.Analysed() / wall;
    out.cpuPerFrame = (processCpuMs() - cpu0) / zs.Analysed();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int clipSeconds = 30, repeats = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--clip-seconds") == 0)
            clipSeconds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--repeats") == 0)
            repeats = std::max(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir dir;
    const std::string clip = dir.filePath(QStringLiteral("clip.h264")).toStdString();
    const std::string base = dir.filePath(QStringLiteral("clip")).toStdString();
    const ProgramRun made = runProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=size=1280x720:rate=25:duration=" + std::to_string(clipSeconds), "-pix_fmt", "yuv420p", "-c:v",
         "libx264", "-preset", "veryfast", "-bf", "0", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-f",
         "h264", clip});
    if (made.exitCode != 0) {
        std::fprintf(stderr, "smartsearch_bench: ffmpeg could not make the clip: %s\n", made.err.c_str());
        return 1;
    }
    const ProgramRun written = runProgram(
        {mrv::test::program("mrvtool"), "rec", "write", base, "--from", clip, "--format", "h264", "--fps", "25"});
    if (written.exitCode != 0) {
        std::fprintf(stderr, "smartsearch_bench: mrvtool rec write failed: %s\n", written.err.c_str());
        return 1;
    }
    std::printf("clip=1280x720 h264 25fps gop=50 seconds=%d repeats=%d\n", clipSeconds, repeats);
    std::vector<double> ours, oursCpu, theirs, theirsCpu;
    std::string starved;
    for (int round = 1; round <= repeats; ++round) {
        Try t;
        if (!search(base, t))
            return 1;
        const ProgramRun ff = runProgram({"ffmpeg", "-nostdin", "-hide_banner", "-i", clip, "-vf",
                                          "scale=160:-1,format=gray", "-f", "null", "-"});
        const long frames = mrv::bench::ffmpegFrames(ff.err);
        if (ff.exitCode != 0 || frames <= 0) {
            std::fprintf(stderr, "smartsearch_bench: ffmpeg could not decode the clip\n");
            return 1;
        }
        const double ffFps = frames / (ff.wallMs / 1000);
        const std::string why = starvedPeer(ff, frames, 25L * clipSeconds);
        if (starved.empty())
            starved = why;
        std::printf("try %d run fps=%.1f cpu_ms_per_frame=%.2f ffmpeg fps=%.1f cpu_ms_per_frame=%.2f cpu_ms=%.0f "
                    "wall_ms=%.0f%s%s\n",
                    round, t.fps, t.cpuPerFrame, ffFps, ff.cpuMs / frames, ff.cpuMs, ff.wallMs,
                    why.empty() ? "" : " starved: ", why.c_str());
        ours.push_back(t.fps);
        oursCpu.push_back(t.cpuPerFrame);
        theirs.push_back(ffFps);
        theirsCpu.push_back(ff.cpuMs / frames);
    }
    const double a = median(ours), b = median(theirs);
    std::printf("run fps=%.1f cpu_ms_per_frame=%.2f\n", a, median(oursCpu));
    std::printf("ffmpeg fps=%.1f cpu_ms_per_frame=%.2f\n", b, median(theirsCpu));
    std::printf("ratio run/ffmpeg fps=%s\n", mrv::bench::ratioText(a, b, starved).c_str());
    return 0;
}
