// Run: build-bench/bin/imagelist_bench [--repeats N]
// The thumbnail strip on two recordings of a 1080p clip at 25 fps (ffmpeg's
// testsrc2, 20 s) written by "mrvtool rec write": H.264 with a key frame
// every 50 frames and no B-frames, and JPEG. For each, the time of a fill
// of the strip's five cells after a jump to each of six frames spread over
// the clip (H.264 decoding from the key frame before the first cell), beside
// `ffmpeg -ss T -i clip -frames:v 5 -f null -` decoding the same five frames
// from the same key frame out of the same stream in a container, in wall
// time and in CPU time (ffmpeg decodes on several threads; its figures
// include its start). Each figure is the median over N rounds (3 by
// default); the ratio is ours over ffmpeg's, none beside an ffmpeg that
// failed, decoded fewer than the five frames or was off the CPU most of a
// try.
#include "BenchKit.h"

#include "browser/frmImageList.h"

#include "mrvlogin/UserState.h"
#include "mrvplayer/PlayerSession.h"

#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "recording/CRecording.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <mrv/test/TestPaths.h>

using namespace mrv::bench;

namespace {

struct Clip {
    const char* name;
    std::vector<std::string> encode; // ffmpeg's options for the stream
    const char* streamFormat;        // ffmpeg's raw stream format
    const char* recFormat;           // mrvtool rec write's --format
    const char* container;           // what ffmpeg seeks in
};

// Active frames whose strips start 3, 13, 23, 33, 43 and 48 frames after a
// key frame of the H.264 clip.
constexpr int kActives[] = {56, 116, 176, 236, 296, 351};

int runClip(const Clip& c, const QTemporaryDir& dir, std::int32_t id, int repeats)
{
    const std::string stream = dir.filePath(QString::fromLatin1(c.name) + ".stream").toStdString();
    const std::string boxed = dir.filePath(QString::fromLatin1(c.name) + "." + c.container).toStdString();
    const std::string base = dir.filePath(QString::fromLatin1(c.name)).toStdString();
    std::vector<std::string> make{"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc2=size=1920x1080:rate=25:duration=20", "-pix_fmt", "yuv420p"};
    make.insert(make.end(), c.encode.begin(), c.encode.end());
    make.insert(make.end(), {"-f", c.streamFormat, stream});
    const ProgramRun made = runProgram(make);
    const ProgramRun box = runProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-r", "25", "-f", c.streamFormat, "-i", stream, "-c", "copy", boxed});
    const ProgramRun written = runProgram(
        {mrv::test::program("mrvtool"), "rec", "write", base, "--from", stream, "--format", c.recFormat, "--fps", "25"});
    if (made.exitCode != 0 || box.exitCode != 0 || written.exitCode != 0) {
        std::fprintf(stderr, "imagelist_bench: the %s clip or its recording could not be made: %s%s%s\n", c.name,
                     made.err.c_str(), box.err.c_str(), written.err.c_str());
        return 1;
    }
    mrv::player::session::Db().Execute(
        mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,\"file\",whenexpired) values (?,1,1,46000,?,-1)")
        << id << QString::fromStdString(base + ".dsc"));

    std::vector<double> ours, theirs, oursCpu, theirsCpu;
    long decoded = 0, blank = 0;
    std::string why; // the first try's reason ffmpeg was no yardstick
    for (int round = 0; round < repeats; ++round) {
        for (int active : kActives) {
            // A new strip each time: its decoder starts afresh, so every
            // fill decodes from the key frame as ffmpeg does.
            mrv::brennix::CRecording rec;
            if (rec.LoadRecording(base + ".dsc") != 0) {
                std::fprintf(stderr, "imagelist_bench: the %s recording cannot be opened\n", c.name);
                return 1;
            }
            auto* list = new mrv::player::frmImageList;
            list->setRecID(id);
            if (!list->setRecDSC(&rec)) {
                std::fprintf(stderr, "imagelist_bench: the strip refused the %s recording\n", c.name);
                return 1;
            }
            long frames = 0;
            list->decodeSpy = [&](std::int32_t) { ++frames; };
            const double cpu0 = processCpuMs();
            const auto t0 = std::chrono::steady_clock::now();
            list->setActiveFrame(active);
            ours.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            oursCpu.push_back(processCpuMs() - cpu0);
            decoded += frames;
            // A fill counts only with a picture in every cell.
            for (int cell = 0; cell < mrv::player::frmImageList::kCells; ++cell) {
                const QImage shown = list->Img[cell]->pixmap().toImage();
                bool lit = false;
                for (int y = 0; y < shown.height() && !lit; y += 7)
                    for (int x = 0; x < shown.width() && !lit; x += 7)
                        lit = qGray(shown.pixel(x, y)) > 16;
                blank += lit ? 0 : 1;
            }
            delete list;
            // The first cell's frame is active - 2, numbered from 1.
            const double at = (active - 3) / 25.0;
            // At the default log level, for the frames of its last report.
            const ProgramRun ff = runProgram({"ffmpeg", "-nostdin", "-ss", std::to_string(at), "-i", boxed,
                                              "-frames:v", "5", "-f", "null", "-"});
            if (ff.exitCode != 0) {
                std::fprintf(stderr, "imagelist_bench: ffmpeg -ss failed on %s: %s\n", boxed.c_str(), ff.err.c_str());
                return 1;
            }
            theirs.push_back(ff.wallMs);
            theirsCpu.push_back(ff.cpuMs);
            if (why.empty())
                why = starvedPeer(ff, ffmpegFrames(ff.err), mrv::player::frmImageList::kCells);
        }
    }
    if (blank > 0) {
        std::fprintf(stderr, "imagelist_bench: %ld cells of the %s strips showed no picture\n", blank, c.name);
        return 1;
    }
    const double a = median(ours), b = median(theirs), ca = median(oursCpu), cb = median(theirsCpu);
    std::printf("strip fill 1920x1080 %s jumps=%zu repeats=%d frames_decoded_per_fill=%.1f ours_ms=%.1f "
                "ffmpeg_ss_ms=%.1f ratio_ours_to_ffmpeg=%s ours_cpu_ms=%.1f ffmpeg_ss_cpu_ms=%.1f cpu_ratio=%s\n",
                c.name, std::size(kActives), repeats, static_cast<double>(decoded) / static_cast<double>(ours.size()),
                a, b, ratioText(a, b, why).c_str(), ca, cb, ratioText(ca, cb, why).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int repeats = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--repeats") == 0)
            repeats = std::max(1, std::atoi(argv[i + 1]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QApplication app(qargc, argv);
    QTemporaryDir dir;
    auto& db = mrv::player::session::Db();
    QString error;
    const QString dbPath = dir.filePath(QStringLiteral("vureda.ddd"));
    if (!mrv::brennix::SharedDatabase::create(dbPath, &error) || !db.ADODBConnection()->open(dbPath, &error)) {
        std::fprintf(stderr, "imagelist_bench: no database: %s\n", qPrintable(error));
        return 1;
    }
    db.Execute(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (1,'Bench','')"));
    mrv::login::SetCurrentUser(QStringLiteral("root"), QString(), 0);

    const Clip clips[] = {
        {"h264",
         {"-c:v", "libx264", "-preset", "veryfast", "-bf", "0", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0"},
         "h264", "h264", "mp4"},
        {"jpeg", {"-pix_fmt", "yuvj420p", "-c:v", "mjpeg", "-q:v", "5"}, "mjpeg", "jpeg", "avi"},
    };
    int rc = 0;
    std::int32_t id = 1;
    for (const Clip& c : clips)
        rc |= runClip(c, dir, id++, repeats);
    db.CloseDB();
    return rc;
}
