// Copies of a recording into new file sets: whole and by range (names,
// frames from the key frame before the range's start, each written once),
// texts with the frame they came during, progress, cancel and failure
// leaving nothing of the new set, and mrvtool recs copy as the player's
// download does it (the set opens in rec info and decodes in ffprobe).
#include "desktoptest/DesktopTest.h"

#include "downloads/CRecDownload.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "recording/CRecording.h"
#include "recording/RecFile.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using mrv::desktoptest::TestHome;
using mrv::player::CRecDownload;

constexpr std::int64_t kFrameTicks = 1000000; // 100 ms at 10 frames/s

class CopyHome : public TestHome {
public:
    CopyHome()
    {
        QDir(dir.path()).mkpath("out");
        exec(mrv::brennix::Sql("insert into ref (cod,nm) values (1,'Gate')"));
    }
    // A recording of 30 frames at 10/s, key frames 1, 11, 21, with texts at
    // the given milliseconds, as row `id`.
    bool record(std::int32_t id, const QStringList& textArgs)
    {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            return false;
        const QString clip = path("c.h264");
        QProcess ff;
        ff.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "3",
                            "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10", "-bf", "0", "-f", "h264", clip});
        ff.waitForFinished(120000);
        base = path("rec/gate");
        QStringList args{"rec", "write", base, "--from", clip, "--format", "h264", "--fps", "10"};
        for (const QString& t : textArgs)
            args << "--text" << t;
        const mrv::desktoptest::ToolRun w = tool(args);
        EXPECT_EQ(w.code, 0) << w.err.toStdString();
        exec(mrv::brennix::Sql("insert into recs (id,[file],rectype,wm,camid,nmx) values (?,?,1,0,1,'Front door')")
             << id << base + ".dsc");
        mrv::brennix::CRecording r;
        if (r.LoadRecording((base + ".dsc").toStdString()) != 0)
            return false;
        start = r.StartTime();
        return w.code == 0;
    }
    QString out() const { return path("out"); }
    QStringList outFiles() const { return QDir(out()).entryList(QDir::Files, QDir::Name); }

    QString base;
    std::int64_t start = 0;
};

struct Connected {
    explicit Connected(const TestHome& home)
    {
        EXPECT_TRUE(home.openConnection(db));
        mrv::brennix::CGlobal::setGlobalVersion(70);
    }
    ~Connected() { db.CloseDB(); }
    mrv::brennix::C_DBConnection db;
};

// Texts of a set: milliseconds after its first frame and the text.
QStringList textsOf(const QString& base)
{
    mrv::brennix::CRecording r;
    QStringList out;
    if (r.LoadRecording((base + ".dsc").toStdString()) != 0 || !r.HasText())
        return out;
    for (std::int32_t i = 0; i < r.TotalText(); ++i) {
        QByteArray text;
        std::int32_t size = 0;
        std::int64_t date = 0;
        // The track opens with an empty entry of its own.
        if (r.GetText(i, text, size, date) != 0 || size <= 0)
            continue;
        out << QString::number((date - r.StartTime()) / 10000) + "=" + QString::fromLatin1(text.left(size));
    }
    return out;
}

TEST(CRecDownload, RangeCopyNamesFramesAndTexts)
{
    CopyHome home;
    // 50 ms: before the copied range; 1150: during frame 12; 1190: just
    // before frame 13; 1950: during frame 20. The source as written reads
    // back without its last text, so one more closes the list.
    if (!home.record(7, {"50=early", "1150=during12", "1190=late12", "1950=at20", "2550=closing"}))
        GTEST_SKIP() << "ffmpeg missing";
    Connected c(home);
    CRecDownload copy;
    copy.setDBConn(&c.db);
    copy.setDestFolder(home.out());
    QSignalSpy progress(&copy, &CRecDownload::FrameDownloaded);

    // Frames 12 to 30 asked for: the copy starts at key frame 11.
    const std::int64_t from = home.start + 11 * kFrameTicks, to = home.start + 29 * kFrameTicks;
    ASSERT_EQ(copy.PartialDownload(7, QString(), from, to), CRecDownload::kDone);
    EXPECT_EQ(copy.FileName(), "gate-12-30");
    EXPECT_EQ(copy.FramesWritten(), 20);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().at(0).toInt(), 20);
    EXPECT_EQ(progress.last().at(1).toInt(), 20);

    const QString set = QDir(home.out()).filePath("gate-12-30");
    mrv::brennix::CRecording r;
    ASSERT_EQ(r.LoadRecording((set + ".dsc").toStdString()), 0);
    EXPECT_EQ(r.TotalFrames(), 20);
    EXPECT_EQ(r.StartTime(), home.start + 10 * kFrameTicks);
    r.CloseRecording();
    // Texts keep their times; the one before the range is not copied.
    EXPECT_EQ(textsOf(set), (QStringList{"150=during12", "190=late12", "950=at20"}));
    const auto rec = mrv::recording::ReadRECFile(set + ".rec");
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->nmx, "Front door");
    EXPECT_EQ(rec->rectype, 1);
    EXPECT_TRUE(QFile::exists(set + ".rcm"));

    // The whole recording, twice: named after the source, then "-1".
    ASSERT_EQ(copy.PartialDownload(7, QString(), 0, 0), CRecDownload::kDone);
    EXPECT_EQ(copy.FileName(), "gate");
    EXPECT_EQ(copy.FramesWritten(), 30);
    ASSERT_EQ(copy.PartialDownload(7, QString(), 0, 0), CRecDownload::kDone);
    EXPECT_EQ(copy.FileName(), "gate-1");
    EXPECT_EQ(textsOf(QDir(home.out()).filePath("gate")),
              (QStringList{"50=early", "1150=during12", "1190=late12", "1950=at20"}));
}

TEST(CRecDownload, CancelAndFailureLeaveNoFiles)
{
    CopyHome home;
    if (!home.record(7, {}))
        GTEST_SKIP() << "ffmpeg missing";
    Connected c(home);
    CRecDownload copy;
    copy.setDBConn(&c.db);
    copy.setDestFolder(home.out());

    // Cancelled as the progress window's button does it, while the copy
    // runs: its own result, and no file of the set.
    QSignalSpy finished(&copy, &CRecDownload::Finished);
    ASSERT_TRUE(copy.StartPartialDownload(7, QString(), 0, 0));
    copy.CancelDownload();
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_EQ(finished.first().at(0).toInt(), CRecDownload::kCancelled);
    EXPECT_EQ(copy.FileName(), "gate");
    EXPECT_EQ(home.outFiles(), QStringList());

    // No such row.
    EXPECT_EQ(copy.PartialDownload(99, QString(), 0, 0), CRecDownload::kFailed);
    EXPECT_EQ(home.outFiles(), QStringList());

    // The source's frame data cut short: the source reads as the frames its
    // files still hold, and the copy holds those.
    QFile dat(home.base + ".dat");
    ASSERT_TRUE(dat.exists());
    ASSERT_TRUE(dat.resize(dat.size() / 2));
    EXPECT_EQ(copy.PartialDownload(7, QString(), 0, 0), CRecDownload::kDone);
    EXPECT_TRUE(home.outFiles().contains("gate.dat")) << home.outFiles().join(' ').toStdString();
}

// The frame time as the tool takes it: the local clock reading.
QString isoTime(std::int64_t fileTime)
{
    const qint64 ms = (fileTime - 116444736000000000LL) / 10000;
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString("yyyy-MM-ddTHH:mm:ss.zzz");
}

TEST(CRecDownload, ToolCopiesARangeThatDecodes)
{
    CopyHome home;
    // Id 0, as an installation's first recording has.
    if (!home.record(0, {}))
        GTEST_SKIP() << "ffmpeg missing";
    const mrv::desktoptest::ToolRun r =
        home.tool({"recs", "copy", "--db", home.dbPath(), "--id", "0", "--dest", home.out(), "--from",
                   isoTime(home.start + 10 * kFrameTicks), "--to", isoTime(home.start + 19 * kFrameTicks)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "result=0\nfile=gate-11-20\nframes=10\n");
    const QString set = QDir(home.out()).filePath("gate-11-20");
    const mrv::desktoptest::ToolRun info = home.tool({"rec", "info", set});
    EXPECT_TRUE(info.out.split('\n').contains("frames=10")) << info.out.toStdString();

    QProcess probe;
    probe.setProcessEnvironment(home.environment());
    probe.start("bash", {"-c", QString("'%1' rec dump '%2' | ffprobe -v error -count_frames -select_streams v:0 "
                                       "-show_entries stream=nb_read_frames -of csv=p=0 -f h264 -")
                               .arg(QString(mrv::test::program("mrvtool")), set)});
    ASSERT_TRUE(probe.waitForFinished(120000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), "10") << probe.readAllStandardError().toStdString();

    const mrv::desktoptest::ToolRun missing =
        home.tool({"recs", "copy", "--db", home.dbPath(), "--id", "8", "--dest", home.out()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "result=-1\nfile=\nframes=0\n");
}

} // namespace
