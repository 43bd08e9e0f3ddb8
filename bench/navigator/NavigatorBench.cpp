// Run: build-bench/bin/navigator_bench [--seconds S] [--repeats N] [--out DIR]
// One recording of a 1280x720 clip at 25 fps (ffmpeg's testsrc2, an hour
// unless --seconds says otherwise), H.264 with a key frame every 50 frames
// and no B-frames, written by "mrvtool rec write", and the same stream in an
// MP4 file.
// - Top level: the navigator's fill of 150 cells over the whole recording
//   (the decoder set up, each cell's frame read and decoded into its
//   thumbnail), beside `ffmpeg -skip_frame nokey -i clip.mp4 -f null -`,
//   which decodes every key frame of the clip; both in wall and CPU time.
//   The ratios are per picture made (ours 150, ffmpeg one a key frame).
// - Export: the export as recorded of the whole recording (AVI at 50 frames
//   a second, repeats as empty chunks) in MB of file per second, beside
//   `ffmpeg -i clip.mp4 -c copy clip.avi`, with both sides' CPU time. Both
//   write into DIR (/dev/shm by default), a memory file system, and each
//   file is removed once measured: written to a disk, the 1.9 GB of an hour
//   leave both sides waiting for it, and the figures measure the disk.
//   Before each side its input is read once, so that both read from memory.
// Each figure is the median over N rounds (3 by default); the ratios are
// ours over ffmpeg's (times) and ours over ffmpeg's (MB/s). No ratio is
// printed when ffmpeg did fewer frames than asked or had the CPU for less
// than half of its wall time in a round (see starvedPeer).
#include "BenchKit.h"

#include "navigator/NavigatorModel.h"
#include "navigator/ThumbnailLevels.h"

#include "avi/AviExporter.h"

#include "recording/CRecording.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/vfs.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <mrv/test/TestPaths.h>

using namespace mrv::bench;

namespace {

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Reads every file of `dir` that `names` match once, so that the side
// measured next reads its input from memory, as the other did.
void warm(const QDir& dir, const QStringList& names)
{
    std::vector<char> buffer(1 << 20);
    for (const QFileInfo& info : dir.entryInfoList(names, QDir::Files)) {
        QFile f(info.filePath());
        if (f.open(QIODevice::ReadOnly))
            while (f.read(buffer.data(), static_cast<qint64>(buffer.size())) > 0) {
            }
    }
}

// Whether `path` lies on a memory file system.
bool inMemory(const QString& path)
{
    struct statfs fs {};
    constexpr long kTmpfsMagic = 0x01021994;
    return ::statfs(QFile::encodeName(path).constData(), &fs) == 0 && static_cast<long>(fs.f_type) == kTmpfsMagic;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 3600, repeats = 3;
    QString outRoot = QStringLiteral("/dev/shm");
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(10, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--repeats") == 0)
            repeats = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--out") == 0)
            outRoot = QString::fromLocal8Bit(argv[i + 1]);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QGuiApplication app(qargc, argv);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/navigator_bench-XXXXXX"));
    const std::string stream = dir.filePath(QStringLiteral("clip.h264")).toStdString();
    const std::string boxed = dir.filePath(QStringLiteral("clip.mp4")).toStdString();
    const std::string base = dir.filePath(QStringLiteral("clip")).toStdString();
    QTemporaryDir outDir(outRoot + QStringLiteral("/navigator_bench-XXXXXX"));
    if (!outDir.isValid()) {
        std::fprintf(stderr, "navigator_bench: no folder can be made in %s\n", qPrintable(outRoot));
        return 1;
    }
    const ProgramRun made = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "testsrc2=size=1280x720:rate=25:duration=" + std::to_string(seconds),
                                        "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "30", "-bf", "0",
                                        "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-f", "h264", stream});
    const ProgramRun box = runProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-r", "25", "-f", "h264", "-i", stream, "-c", "copy", boxed});
    const ProgramRun written = runProgram(
        {mrv::test::program("mrvtool"), "rec", "write", base, "--from", stream, "--format", "h264", "--fps", "25"});
    if (made.exitCode != 0 || box.exitCode != 0 || written.exitCode != 0) {
        std::fprintf(stderr, "navigator_bench: the clip or its recording could not be made: %s%s%s\n",
                     made.err.c_str(), box.err.c_str(), written.err.c_str());
        return 1;
    }
    // The raw stream is not read again: its 1.9 GB would only push the
    // inputs out of the page cache.
    QFile::remove(QString::fromStdString(stream));

    // The grid of a screen big enough for all 150 cells.
    const auto grid = mrv::navigator::LayoutCells(QSize(1920, 1440), QSize(0, 0), 42, 319, false);
    std::vector<double> fill, fillCpu, keys, keysCpu, ours, oursCpu, theirs, theirsCpu;
    std::string keysStarved, copyStarved;
    std::int32_t frames = 0;
    long pictures = 0, blank = 0;
    std::int64_t aviBytes = 0, copyBytes = 0;
    const auto firstWhy = [](std::string& kept, const std::string& why) {
        if (kept.empty())
            kept = why;
    };
    for (int round = 0; round < repeats; ++round) {
        mrv::brennix::CRecording rec;
        if (rec.LoadRecording(base + ".dsc") != 0) {
            std::fprintf(stderr, "navigator_bench: the recording cannot be opened\n");
            return 1;
        }
        frames = rec.TotalFrames();
        mrv::navigator::NavigatorModel model(rec);
        model.setGrid(grid);
        const double cpu0 = processCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        if (!model.Bind()) {
            std::fprintf(stderr, "navigator_bench: the top level failed: %s\n", qPrintable(model.Error()));
            return 1;
        }
        fill.push_back(msSince(t0));
        fillCpu.push_back(processCpuMs() - cpu0);
        pictures = 0;
        for (const auto& c : model.Cells()) {
            pictures += c.visible ? 1 : 0;
            blank += c.visible && c.thumb.isNull() ? 1 : 0;
        }
        const ProgramRun ff =
            runProgram({"ffmpeg", "-nostdin", "-hide_banner", "-skip_frame", "nokey", "-i", boxed, "-f", "null", "-"});
        if (ff.exitCode != 0) {
            std::fprintf(stderr, "navigator_bench: ffmpeg -skip_frame nokey failed: %s\n", ff.err.c_str());
            return 1;
        }
        keys.push_back(ff.wallMs);
        keysCpu.push_back(ff.cpuMs);
        firstWhy(keysStarved, starvedPeer(ff, ffmpegFrames(ff.err), (frames + 49) / 50));

        mrv::avi::AviExporter exporter;
        mrv::avi::AviExportRequest q;
        q.fileName = base + ".dsc";
        q.iniFrame = 1;
        q.finFrame = frames;
        q.outPath = outDir.filePath(QStringLiteral("export.avi"));
        QFile::remove(q.outPath);
        warm(QDir(dir.path()), {QStringLiteral("clip.d*"), QStringLiteral("clip.h*")}); // the recording's files
        const double ecpu0 = processCpuMs();
        const auto e0 = std::chrono::steady_clock::now();
        const auto r = exporter.ExportAviFileEx(q);
        ours.push_back(msSince(e0));
        oursCpu.push_back(processCpuMs() - ecpu0);
        if (r.failed) {
            std::fprintf(stderr, "navigator_bench: the export failed: %s\n", qPrintable(r.error));
            return 1;
        }
        aviBytes = QFileInfo(q.outPath).size();
        QFile::remove(q.outPath);
        const std::string copy = outDir.filePath(QStringLiteral("copy.avi")).toStdString();
        warm(QDir(dir.path()), {QStringLiteral("clip.mp4")});
        const ProgramRun cp =
            runProgram({"ffmpeg", "-nostdin", "-hide_banner", "-y", "-i", boxed, "-c", "copy", copy});
        if (cp.exitCode != 0) {
            std::fprintf(stderr, "navigator_bench: ffmpeg -c copy failed: %s\n", cp.err.c_str());
            return 1;
        }
        theirs.push_back(cp.wallMs);
        theirsCpu.push_back(cp.cpuMs);
        firstWhy(copyStarved, starvedPeer(cp, ffmpegFrames(cp.err), frames));
        copyBytes = QFileInfo(QString::fromStdString(copy)).size();
        QFile::remove(QString::fromStdString(copy));
    }
    if (blank > 0 || pictures != 150) {
        std::fprintf(stderr, "navigator_bench: %ld of %ld cells showed no picture\n", blank, pictures);
        return 1;
    }
    // Ours makes 150 pictures, ffmpeg decodes every key frame (one in 50
    // frames): the ratios set the time of one picture against the time of
    // one, wall and CPU.
    const double keyFrames = static_cast<double>((frames + 49) / 50), shown = static_cast<double>(pictures);
    const double a = median(fill) / shown, b = median(keys) / keyFrames;
    const double ca = median(fillCpu) / shown, cb = median(keysCpu) / keyFrames;
    std::printf("top level 1280x720 h264 seconds=%d frames=%d cells=%ld key_frames=%.0f repeats=%d ours_ms=%.1f "
                "ffmpeg_skip_nokey_ms=%.1f ours_cpu_ms=%.1f ffmpeg_cpu_ms=%.1f ours_ms_per_picture=%.3f "
                "ffmpeg_ms_per_picture=%.3f ours_cpu_ms_per_picture=%.3f ffmpeg_cpu_ms_per_picture=%.3f "
                "ratio_ours_to_ffmpeg=%s cpu_ratio=%s\n",
                seconds, frames, pictures, keyFrames, repeats, median(fill), median(keys), median(fillCpu),
                median(keysCpu), a, b, ca, cb, ratioText(a, b, keysStarved).c_str(),
                ratioText(ca, cb, keysStarved).c_str());
    const double ourMBs = (static_cast<double>(aviBytes) / 1e6) / (median(ours) / 1000.0);
    const double theirMBs = (static_cast<double>(copyBytes) / 1e6) / (median(theirs) / 1000.0);
    std::printf("export as recorded out=%s in_memory=%d frames=%d avi_mb=%.1f ours_ms=%.1f ours_cpu_ms=%.1f ours_mb_per_s=%.1f "
                "ffmpeg_copy_mb=%.1f ffmpeg_copy_ms=%.1f ffmpeg_copy_cpu_ms=%.1f ffmpeg_copy_mb_per_s=%.1f "
                "ratio_ours_to_ffmpeg=%s\n",
                qPrintable(outRoot), inMemory(outDir.path()) ? 1 : 0, frames, static_cast<double>(aviBytes) / 1e6, median(ours), median(oursCpu), ourMBs,
                static_cast<double>(copyBytes) / 1e6, median(theirs), median(theirsCpu), theirMBs,
                ratioText(ourMBs, theirMBs, copyStarved).c_str());
    return 0;
}
