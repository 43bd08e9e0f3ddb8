// detmov_bench [--seconds S]: what the motion detection window spends on
// each live frame, as its frame handler does it: the decode into the picture
// object, the stretched copy over the picture area (drawImage, pixels
// dropped) and the blend of seven zone boxes (the most the motion filter
// takes), on a 640x480 MJPEG clip and a 1080p H.264 clip of S seconds (8 by
// default) that ffmpeg makes, beside `ffmpeg -i clip -f null -` on the same
// clip. Prints name=value lines: ms per frame of each step and their sum,
// ffmpeg's CPU ms per frame, and the ratio of our CPU per frame to ffmpeg's
// (none beside an ffmpeg that fell short of our frames or was starved).
#include "BenchKit.h"

#include "camerapages/MotionPicture.h"
#include "camerapages/ZoneBox.h"

#include "mrvdib/CMRVM4Dib.h"
#include "mrvdib/modMPEG4Dec.h"

#include "CMorvaneVideoDec.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

std::vector<QByteArray> splitAt(const QByteArray& data, const QByteArray& marker)
{
    std::vector<QByteArray> out;
    qsizetype start = data.indexOf(marker);
    while (start >= 0) {
        const qsizetype next = data.indexOf(marker, start + marker.size());
        out.push_back(data.mid(start, next < 0 ? -1 : next - start));
        start = next;
    }
    return out;
}

struct Clip {
    const char* name;
    std::string path;
    short format;
    std::string make;
    QByteArray marker; // where each frame of the file begins
};

void run(const Clip& clip)
{
    if (std::system(clip.make.c_str()) != 0) {
        std::printf("%s_error=ffmpeg could not make the clip\n", clip.name);
        return;
    }
    QFile file(QString::fromStdString(clip.path));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const std::vector<QByteArray> frames = splitAt(file.readAll(), clip.marker);
    if (frames.empty())
        return;

    // The window's picture area and its seven zones (the default box size).
    QImage picture(360, 270, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QImage zone(110, 93, QImage::Format_RGB32);
    const QColor highlight(48, 140, 198);
    CMorvaneVideoDec decoder;
    decoder.Initialize(frames.front(), clip.format, CMorvaneVideoDec::IVD_COLOR_BGR, 0, 0);
    mrv::client::CMRVM4Dib dib;
    double decodeMs = 0, drawMs = 0, blendMs = 0;
    long shown = 0;
    const double cpu0 = mrv::bench::processCpuMs();
    for (const QByteArray& frame : frames) {
        auto t0 = Clock::now();
        const bool decoded = mrv::client::modMPEG4Dec::DecodeToDib(dib, frame, decoder);
        decodeMs += msSince(t0);
        if (!decoded || !dib.hDC())
            continue;
        t0 = Clock::now();
        mrv::client::StretchFrame(picture, *dib.hDC());
        drawMs += msSince(t0);
        dib.CleanUp();
        t0 = Clock::now();
        for (int i = 0; i < 7; ++i) {
            QPainter p(&zone);
            mrv::client::BlendZone(p, picture, QRect(20 + 30 * i, 10 + 20 * i, 110, 93), zone.rect(), highlight);
        }
        blendMs += msSince(t0);
        ++shown;
    }
    const double ourCpu = mrv::bench::processCpuMs() - cpu0;
    if (shown == 0) {
        std::printf("%s_error=no frame decoded\n", clip.name);
        return;
    }
    const mrv::bench::ProgramRun ff = mrv::bench::runProgram({"ffmpeg", "-nostdin", "-i", clip.path, "-f", "null", "-"});
    const long ffFrames = mrv::bench::ffmpegFrames(ff.err);
    const double total = (decodeMs + drawMs + blendMs) / shown;
    std::printf("%s_frames=%ld\n", clip.name, shown);
    std::printf("%s_decode_ms=%.3f\n", clip.name, decodeMs / shown);
    std::printf("%s_drawimage_ms=%.3f\n", clip.name, drawMs / shown);
    std::printf("%s_blend7_ms=%.3f\n", clip.name, blendMs / shown);
    std::printf("%s_total_ms=%.3f\n", clip.name, total);
    std::printf("%s_cpu_ms=%.3f\n", clip.name, ourCpu / shown);
    if (ff.exitCode == 0 && ffFrames > 0) {
        const double ffCpu = ff.cpuMs / ffFrames;
        std::printf("%s_ffmpeg_frames=%ld\n", clip.name, ffFrames);
        std::printf("%s_ffmpeg_cpu_ms=%.3f\n", clip.name, ffCpu);
        std::printf("%s_ffmpeg_wall_ms=%.3f\n", clip.name, ff.wallMs / ffFrames);
        // Against an ffmpeg that decoded fewer frames than we showed, or
        // was off the CPU most of its run, no ratio.
        std::printf("%s_ratio=%s\n", clip.name,
                    mrv::bench::ratioText(ourCpu / shown, ffCpu, mrv::bench::starvedPeer(ff, ffFrames, shown)).c_str());
    } else {
        std::printf("%s_ffmpeg_error=exit %d\n", clip.name, ff.exitCode);
    }
    std::remove(clip.path.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int seconds = 8;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[i + 1]));
    const std::string tmp = "/tmp/mrv_detmov_bench." + std::to_string(::getpid());
    const std::string src = "ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc2=size=";
    const std::string duration = ":rate=25:duration=" + std::to_string(seconds);
    const Clip clips[] = {
        {"mjpeg_640x480", tmp + ".mjpeg", CMorvaneVideoDec::IVD_VF_JPG,
         src + "640x480" + duration + " -pix_fmt yuvj420p -c:v mjpeg -q:v 5 -f mjpeg '" + tmp + ".mjpeg'",
         QByteArray("\xFF\xD8\xFF", 3)},
        {"h264_1080p", tmp + ".h264", CMorvaneVideoDec::IVD_VF_H264,
         src + "1920x1080" + duration + " -pix_fmt yuv420p -c:v libx264 -preset fast -bf 0 -g 50 "
               "-x264-params aud=1 -f h264 '" + tmp + ".h264'",
         QByteArray("\x00\x00\x00\x01\x09", 5)},
    };
    for (const Clip& clip : clips)
        run(clip);
    return 0;
}
