#pragma once
// A private installation for the AVI tests: clips made by ffmpeg, written
// into recordings by "mrvtool rec write", read back by ffprobe, ffmpeg and
// GStreamer's discoverer.
#include "desktoptest/DesktopTest.h"
#include "recording/CRecording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <mrv/test/QtProgramOutput.h>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace mrv::avi::test {

struct ProgramRun {
    int code = -1;
    QByteArray out, err;
};

inline ProgramRun runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(300000))
        p.kill();
    return {p.exitCode(), p.readAllStandardOutput(), mrv::test::keepStandardError(p)};
}

inline bool haveReaders()
{
    for (const char* p : {"ffmpeg", "ffprobe"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
            return false;
    return true;
}

// While it lives, this process's writes past `bytes` into any file fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*signal_)(int) = SIG_DFL;
};

class AviHome : public mrv::desktoptest::TestHome {
public:
    // ffmpeg with `args` after "-v error -y"; true when it succeeded.
    bool ffmpeg(const QStringList& args) const
    {
        const ProgramRun r = runProgram(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.code == 0;
    }
    // A test pattern of `seconds` at `fps` as a raw stream of `codec`
    // (mjpeg, h264 with a key frame every 10 frames, hevc).
    QString clip(const QString& name, const QString& codec, int fps, double seconds) const
    {
        const QString file = path(name);
        QStringList args{"-f", "lavfi", "-i", QStringLiteral("testsrc=size=320x240:rate=%1").arg(fps), "-t",
                         QString::number(seconds)};
        if (codec == QLatin1String("mjpeg"))
            args << "-c:v" << "mjpeg" << "-f" << "mjpeg";
        else if (codec == QLatin1String("h264"))
            args << "-pix_fmt" << "yuv420p" << "-c:v" << "libx264" << "-g" << "10" << "-bf" << "0" << "-f" << "h264";
        else
            args << "-pix_fmt" << "yuv420p" << "-c:v" << "libx265" << "-x265-params" << "log-level=error" << "-f"
                 << "hevc";
        ffmpeg(args << file);
        return file;
    }
    // A sine tone of `seconds` at 8000 Hz as signed 16-bit samples.
    QString tone(const QString& name, double seconds) const
    {
        const QString file = path(name);
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000", "-t", QString::number(seconds), "-ac", "1",
                "-f", "s16le", file});
        return file;
    }
    // "mrvtool rec write" of `clip` into rec/<name>; the base.
    QString record(const QString& name, const QString& clip, const QString& format, int fps,
                   const QStringList& extra = {}) const
    {
        const QString base = path(QStringLiteral("rec/") + name);
        const auto w = tool(QStringList{"rec", "write", base, "--from", clip, "--format", format, "--fps",
                                        QString::number(fps)} +
                            extra);
        EXPECT_EQ(w.code, 0) << w.err.toStdString();
        return base;
    }
    // ffprobe's value of `entry` for every stream, in stream order.
    QStringList probe(const QString& file, const QString& entry) const
    {
        const ProgramRun r = runProgram(QStringLiteral("ffprobe"),
                                 {"-v", "error", "-show_entries", "stream=" + entry, "-of", "csv=p=0", file});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    }
    // What "ffmpeg -v error" says while decoding every stream of `file`.
    QString decodeErrors(const QString& file) const
    {
        const ProgramRun r = runProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-map", "0:v", "-map", "0:a?",
                                                            "-f", "null", "-"});
        return r.code == 0 ? QString::fromUtf8(r.err) : QStringLiteral("exit %1: ").arg(r.code) + QString::fromUtf8(r.err);
    }
};

// The fixture of one export kind: skipped without ffmpeg and ffprobe;
// request() fills what every export request of a recording span holds.
template <class Request> class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveReaders())
            GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
        home = std::make_unique<AviHome>();
    }
    Request request(const QString& base, int from, int to, const QString& out) const
    {
        Request q;
        q.fileName = base.toStdString();
        q.iniFrame = from;
        q.finFrame = to;
        q.outPath = home->path(out);
        mrv::brennix::CRecording r;
        EXPECT_EQ(r.LoadRecording(q.fileName), 0);
        q.hasAudio = r.HasAudio();
        return q;
    }
    // A file "kept.avi" of an earlier export that a failed one must leave
    // as it is; its path.
    QString olderExport() const
    {
        const QString out = home->path(QStringLiteral("kept.avi"));
        QFile f(out);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOlderExport);
        return out;
    }
    // Whether that file still holds what it held, with no part file beside.
    static void expectOlderExportKept(const QString& out)
    {
        const QString name = QFileInfo(out).fileName();
        for (const QString& left : QFileInfo(out).dir().entryList(QDir::Files | QDir::Hidden | QDir::System))
            EXPECT_FALSE(left.startsWith(QLatin1Char('.') + name) || left.startsWith(name + QLatin1Char('.')))
                << left.toStdString() << " stayed beside " << name.toStdString();
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), kOlderExport);
    }
    static constexpr const char* kOlderExport = "older export";
    std::unique_ptr<AviHome> home;
};

} // namespace mrv::avi::test
