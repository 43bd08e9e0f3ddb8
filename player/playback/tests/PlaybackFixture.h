#pragma once
// What the playback tests share: a private installation whose database the
// player's session uses, recordings written by "mrvtool rec write" from
// ffmpeg clips and registered as rows of recs, and the windows they open.
//
// The grey ramp is an H.264 clip whose frame n is flat grey of luma
// 3 (n - 1), key frames every 50 frames and no B-frames: a picture's mean
// grey tells which frame it is.
#include "desktoptest/DesktopTest.h"
#include "desktoptest/PlayerSessionHome.h"

#include "playback/frmVideoPlayer.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvuserlog/UserLogWriter.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "recording/CRecording.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace mrv::player::test {

using mrv::desktoptest::ensureApp;
using mrv::desktoptest::spinUntil;
using mrv::desktoptest::ToolRun;

// The luma of frame n of the grey ramp.
inline int rampLuma(int n)
{
    return 3 * (n - 1);
}

// The mean grey of a picture (0 for a null one).
inline double meanGrey(const QImage& image)
{
    if (image.isNull())
        return 0;
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < g.height(); ++y) {
        const uchar* line = g.constScanLine(y);
        for (int x = 0; x < g.width(); ++x)
            sum += line[x];
    }
    return sum / (static_cast<double>(g.width()) * g.height());
}

// The ramp frame whose luma is nearest a picture's mean grey.
inline int rampFrameOf(const QImage& image)
{
    return static_cast<int>(std::lround(meanGrey(image) / 3.0)) + 1;
}

// A move's frames are decoded on the window's decoder thread: true once
// the picture of the frame the window moved to has come.
inline bool pictureCame(const frmVideoPlayer* w)
{
    return spinUntil([w] { return !w->PictureOnItsWay(); }, 120000);
}

// SetFrame(n) as the keys, the jog dial and the other windows move a
// window, waited for until its picture is shown.
inline bool moveTo(frmVideoPlayer* w, std::int32_t n)
{
    w->SetFrame(n, true, true, false);
    return pictureCame(w);
}

class PlaybackHome : public mrv::desktoptest::PlayerSessionHome<> {
public:
    PlaybackHome() { exec(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (1,'Gate','')")); }

    static bool haveFfmpeg() { return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(); }

    // An ffmpeg clip of `args` (lavfi input and codec options) into `file`.
    QString clip(const QString& file, const QStringList& args) const
    {
        const QString out = path(file);
        QProcess ff;
        ff.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args + QStringList{out});
        ff.waitForFinished(180000);
        EXPECT_EQ(ff.exitCode(), 0) << ff.readAllStandardError().toStdString();
        return out;
    }

    // The grey ramp of `frames` frames at `fps` as an H.264 clip.
    QString greyRampClip(int frames = 80, int fps = 10) const
    {
        return clip(QStringLiteral("ramp%1.h264").arg(frames),
                    {"-f", "lavfi", "-i",
                     QStringLiteral("nullsrc=s=160x120:r=%1,format=gray,geq=lum='3*N'").arg(fps), "-frames:v",
                     QString::number(frames), "-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "0", "-g", "50",
                     "-keyint_min", "50", "-sc_threshold", "0", "-qp", "4", "-f", "h264"});
    }

    // The grey ramp as JPEG frames (every frame stands alone).
    QString greyRampJpegClip() const
    {
        return clip(QStringLiteral("ramp.mjpeg"),
                    {"-f", "lavfi", "-i", "nullsrc=s=160x120:r=10,format=gray,geq=lum='3*N'", "-frames:v", "80",
                     "-pix_fmt", "yuvj420p", "-c:v", "mjpeg", "-q:v", "2", "-f", "mjpeg"});
    }

    // A recording of `clipFile` (rec write options in `extra`) registered as
    // recs row `id` of camera 1; its base path.
    QString makeRecording(int id, const QString& name, const QString& clipFile, const QStringList& extra = {}) const
    {
        const QString base = path(QStringLiteral("rec/") + name);
        const ToolRun w = tool(QStringList{"rec", "write", base, "--from", clipFile} + extra);
        EXPECT_EQ(w.code, 0) << w.err.toStdString();
        exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,file,nmx) values (?,1,0,45000,?,?)")
             << id << base << name);
        return base;
    }

    // A window bound to recs row `id`, shown; null when the binding failed.
    frmVideoPlayer* open(int id) const
    {
        auto* w = new frmVideoPlayer;
        QPointer<frmVideoPlayer> alive(w);
        if (!w->LoadRecording(id)) {
            delete alive.data();
            return nullptr;
        }
        w->show();
        return w;
    }
};

} // namespace mrv::player::test
