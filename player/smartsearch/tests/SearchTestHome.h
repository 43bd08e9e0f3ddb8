#pragma once
// What the smart search tests share: an installation whose publishing
// service serves its folder "store", a recording there of a grey picture
// with a white box in seconds 3 to 5, and the service itself.
#include "desktoptest/PublishingPeer.h"

#include "smartsearch/ZoneSearch.h"

#include "recording/CRecording.h"

#include <QProcess>
#include <QStandardPaths>

namespace mrv::smartsearch::test {

using mrv::desktoptest::TestHome;

constexpr const char* kPassword = "Secret1";
// The box is at x 200..279, y 40..119 of 320 x 240.
constexpr ZoneRect kOverBox{600, 120, 900, 550};
constexpr ZoneRect kElsewhere{30, 600, 400, 950};

// An installation whose publishing service serves the folder "store".
class SearchHome : public TestHome {
public:
    SearchHome()
    {
        QDir(dir.path()).mkpath(QStringLiteral("store"));
        exec(mrv::brennix::Sql("insert into prms (nm,val) values ('PUB',?)") << QString::fromLatin1(kPassword));
        QFile config(path("config.ini"));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[Publishing]\r\nFolder1=%1\r\n").arg(path("store")).toUtf8());
    }
    // 8 s at 10 frames a second of grey with a white box from 3 s to 5 s,
    // as `format` (jpeg; h264, mpeg4 or h263 at 704 x 576, h263cif at 352 x 288,
    // with a key frame each second): its base path,
    // empty without ffmpeg.
    QString boxRecording(const QString& name, const QString& format, const QStringList& extra = {}) const
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            return {};
        const bool jpeg = format == QLatin1String("jpeg");
        const bool mpeg4 = format == QLatin1String("mpeg4");
        // H.263 has fixed picture sizes: 4CIF, or CIF as "h263cif".
        const bool h263 = format.startsWith(QLatin1String("h263"));
        const QString size = !h263 ? QStringLiteral("320x240")
                             : format == QLatin1String("h263cif") ? QStringLiteral("352x288")
                                                                 : QStringLiteral("704x576");
        const QString clip = path(name + (jpeg ? ".mjpeg" : mpeg4 ? ".m4v" : h263 ? ".h263" : ".h264"));
        // The box at the same place of the picture whatever its size.
        QString filters = QStringLiteral("drawbox=x=iw*5/8:y=ih/6:w=iw/4:h=ih/3:color=white:t=fill:enable='between(t,2.95,4.95)'");
        // 4CIF H.263 cameras send their two fields one above the other; the
        // decoder weaves them back.
        if (format == QLatin1String("h263"))
            filters += QStringLiteral(",il=l=d:c=d");
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x606060:size=" + size + ":rate=10", "-t", "8",
                         "-vf", filters};
        if (h263)
            args << "-c:v" << "h263" << "-g" << "10" << "-q:v" << "3" << "-f" << "h263" << clip;
        else if (jpeg)
            args << "-c:v" << "mjpeg" << "-q:v" << "3" << "-f" << "mjpeg" << clip;
        else if (mpeg4)
            args << "-pix_fmt" << "yuv420p" << "-c:v" << "mpeg4" << "-g" << "10" << "-bf" << "0" << "-f" << "m4v" << clip;
        else
            args << "-pix_fmt" << "yuv420p" << "-c:v" << "libx264" << "-g" << "10" << "-bf" << "0" << "-f" << "h264" << clip;
        QProcess ff;
        ff.start(QStringLiteral("ffmpeg"), args);
        ff.waitForFinished(120000);
        EXPECT_EQ(ff.exitCode(), 0) << ff.readAllStandardError().toStdString();
        const QString base = path("store/" + name);
        const auto w = tool(QStringList{"rec", "write", base, "--from", clip, "--format", h263 ? QStringLiteral("h263") : format,
                                        "--fps", "10"} + extra);
        EXPECT_EQ(w.code, 0) << w.err.toStdString();
        return base;
    }
};

// The publishing service of the home, and what the search needs of it.
class Server : public mrv::desktoptest::PublishingPeer {
public:
    using PublishingPeer::PublishingPeer;
    mrv::smartsearch::RemoteServer remote(const char* password = kPassword) const
    {
        return {QStringLiteral("127.0.0.1"), port, QString::fromLatin1(password)};
    }
    void open(mrv::brennix::CRecording& rec) const
    {
        rec.setRemote(true);
        rec.setRemoteHost("127.0.0.1");
        rec.setRemotePort(port);
        rec.setRemotePassword(kPassword);
    }
};

// The frames (from 1) whose result is a hit at threshold 10.
inline std::vector<int> hitFrames(const std::vector<float>& results)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < results.size(); ++i)
        if (results[i] >= 10)
            out.push_back(static_cast<int>(i + 1));
    return out;
}

} // namespace mrv::smartsearch::test
