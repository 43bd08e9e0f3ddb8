// Run: build-bench/bin/copy_bench [--repeats N]
// The copy of a recording into a new file set, as the recordings list's
// download makes it: a 1080p H.264 clip at 25 fps (ffmpeg's testsrc2, 40 s,
// a key frame every 50 frames, no B-frames) written by "mrvtool rec write",
// copied whole and from 10 s to 30 s, in frames per second of wall time,
// beside `ffmpeg -c copy` of the same stream from an MP4 into a new MP4
// (whole, and with -ss/-to for the range). ffmpeg's figure includes its
// start; a second one leaves out the median time of a copy of one frame.
// Each figure is the median over N rounds (5 by default); the ratio
// is ours over ffmpeg's, none beside an ffmpeg that failed, copied under
// nine in ten of our frames or was off the CPU most of a try.
#include "BenchKit.h"

#include "downloads/CRecDownload.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "recording/CRecording.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <mrv/test/TestPaths.h>

using namespace mrv::bench;

int main(int argc, char** argv)
{
    int repeats = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--repeats") == 0)
            repeats = std::max(1, std::atoi(argv[i + 1]));
    int qargc = 1;
    QCoreApplication app(qargc, argv);
    QTemporaryDir dir;
    const std::string clip = dir.filePath(QStringLiteral("clip.h264")).toStdString();
    const std::string mp4 = dir.filePath(QStringLiteral("clip.mp4")).toStdString();
    const std::string copied = dir.filePath(QStringLiteral("copied.mp4")).toStdString();
    const std::string base = dir.filePath(QStringLiteral("clip")).toStdString();
    const ProgramRun made = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "testsrc2=size=1920x1080:rate=25:duration=40", "-pix_fmt", "yuv420p", "-c:v",
                                        "libx264", "-preset", "veryfast", "-bf", "0", "-g", "50", "-keyint_min", "50",
                                        "-sc_threshold", "0", "-f", "h264", clip});
    const ProgramRun boxed =
        runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-r", "25", "-i", clip, "-c", "copy", mp4});
    const ProgramRun written = runProgram(
        {mrv::test::program("mrvtool"), "rec", "write", base, "--from", clip, "--format", "h264", "--fps", "25"});
    if (made.exitCode != 0 || boxed.exitCode != 0 || written.exitCode != 0) {
        std::fprintf(stderr, "copy_bench: the clip or its recording could not be made: %s%s%s\n", made.err.c_str(),
                     boxed.err.c_str(), written.err.c_str());
        return 1;
    }
    mrv::brennix::C_DBConnection db;
    QString error;
    const QString dbPath = dir.filePath(QStringLiteral("vureda.ddd"));
    if (!mrv::brennix::SharedDatabase::create(dbPath, &error) || !db.ADODBConnection()->open(dbPath, &error)) {
        std::fprintf(stderr, "copy_bench: no database: %s\n", qPrintable(error));
        return 1;
    }
    mrv::brennix::CGlobal::setGlobalVersion(70);
    db.Execute(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (1,'Bench','')"));
    db.Execute(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,\"file\",wm,nmx,whenexpired) values "
                                 "(1,1,1,46000,?,0,'',-1)")
               << QString::fromStdString(base + ".dsc"));
    std::int64_t start = 0;
    {
        mrv::brennix::CRecording rec;
        if (rec.LoadRecording(base + ".dsc") != 0) {
            std::fprintf(stderr, "copy_bench: the recording cannot be opened\n");
            return 1;
        }
        start = rec.StartTime();
    }
    constexpr std::int64_t kSecond = 10000000; // FILETIME units

    struct Run {
        const char* name;
        std::int64_t from, to; // 0: the recording's own end
        std::vector<std::string> ffmpegRange;
    };
    const Run runs[] = {
        {"whole", 0, 0, {}},
        {"10s-30s", start + 10 * kSecond, start + 30 * kSecond, {"-ss", "10", "-to", "30"}},
    };
    // What ffmpeg's figures owe to its start: a copy of one frame.
    std::vector<double> starts;
    for (int round = 0; round < repeats; ++round)
        starts.push_back(runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", mp4, "-c", "copy", "-frames:v",
                                     "1", copied})
                             .wallMs);
    const double startMs = median(starts);
    int rc = 0;
    for (const Run& r : runs) {
        std::vector<double> ours, theirs, theirsNet, theirsCpu;
        std::int32_t frames = 0;
        long theirFrames = 0;
        std::string why; // the first try's reason the peer was no yardstick
        for (int round = 0; round < repeats; ++round) {
            const QString out = dir.filePath(QStringLiteral("out%1").arg(round));
            QDir().mkpath(out);
            mrv::player::CRecDownload copy;
            copy.setDBConn(&db);
            copy.setDestFolder(out);
            const auto t0 = std::chrono::steady_clock::now();
            const int result = copy.PartialDownload(1, QString(), r.from, r.to);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (result != mrv::player::CRecDownload::kDone) {
                std::fprintf(stderr, "copy_bench: the %s copy failed (%d)\n", r.name, result);
                return 1;
            }
            frames = copy.FramesWritten();
            ours.push_back(frames / (ms / 1000.0));
            QDir(out).removeRecursively();

            // At the default log level, for the frames of its last report.
            std::vector<std::string> ff{"ffmpeg", "-nostdin", "-y"};
            ff.insert(ff.end(), r.ffmpegRange.begin(), r.ffmpegRange.end());
            ff.insert(ff.end(), {"-i", mp4, "-c", "copy", copied});
            const ProgramRun run = runProgram(ff);
            if (run.exitCode != 0) {
                std::fprintf(stderr, "copy_bench: ffmpeg -c copy failed: %s\n", run.err.c_str());
                return 1;
            }
            // The frames ffmpeg copied: those of the same span (its cut
            // starts at the key frame before, so nine in ten of ours at
            // least, or it is no yardstick).
            theirs.push_back(frames / (run.wallMs / 1000.0));
            theirsNet.push_back(frames / (std::max(run.wallMs - startMs, 1.0) / 1000.0));
            theirsCpu.push_back(run.cpuMs);
            theirFrames = ffmpegFrames(run.err);
            if (why.empty())
                why = starvedPeer(run, theirFrames, frames * 9L / 10);
        }
        const double a = median(ours), b = median(theirs), bNet = median(theirsNet);
        std::printf("recording copy 1920x1080 h264 %s frames=%d repeats=%d ours_fps=%.0f ffmpeg_frames=%ld "
                    "ffmpeg_copy_fps=%.0f ffmpeg_cpu_ms=%.1f ratio_ours_to_ffmpeg=%s ffmpeg_start_ms=%.1f "
                    "ffmpeg_copy_fps_after_start=%.0f ratio_ours_to_ffmpeg_after_start=%s\n",
                    r.name, frames, repeats, a, theirFrames, b, median(theirsCpu), ratioText(a, b, why).c_str(),
                    startMs, bNet, ratioText(a, bNet, why).c_str());
    }
    db.CloseDB();
    return rc;
}
