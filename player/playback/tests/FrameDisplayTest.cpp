// Frame display of the playback window: a move decodes its key-frame chain
// hidden, on the window's decoder thread, and shows only the target; the
// picture is the target frame's.
#include "PlaybackFixture.h"

#include "playback/PlaybackDecoder.h"
#include "playback/VideoPlayerParts.h"

#include "recording/RecordTypes.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include <QFile>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>

namespace mrv::player::test {
namespace {

// A stopped window's moves: a call queued on the window's thread just
// before each move is answered while the move's picture is still being
// decoded (the thread is not held by the decode), and once the picture has
// come it is the target frame's, with that frame's time, after the frames
// of its chain decoded hidden (key frames at 1 and 51; JPEG has no chain).
TEST(FrameDisplay, MovesDecodeTheirChainOffTheWindowsThreadAndShowTheTarget)
{
    if (!PlaybackHome::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    PlaybackHome home;
    home.makeRecording(1, QStringLiteral("ramp"), home.greyRampClip(), {"--format", "h264", "--fps", "10"});
    home.makeRecording(2, QStringLiteral("jramp"), home.greyRampJpegClip(), {"--format", "jpeg", "--fps", "10"});
    struct Move {
        int to;
        int hidden; // -1: out of range
    };
    const struct {
        int id;
        const char* what;
        std::vector<Move> moves;
    } recordings[] = {
        {1, "H.264", {{10, 9}, {60, 9}, {62, 1}, {63, 0}, {20, 19}, {0, -1}, {81, -1}, {80, 29}}},
        {2, "JPEG", {{10, 0}, {60, 0}, {61, 0}, {20, 0}, {0, -1}, {81, -1}, {80, 0}}},
    };
    for (const auto& r : recordings) {
        SCOPED_TRACE(r.what);
        frmVideoPlayer* w = home.open(r.id);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->TotalFrames(), 80);
        EXPECT_EQ(w->CurrentFrame(), 1);
        EXPECT_EQ(rampFrameOf(w->CurrentPicture()), 1);
        int probes = 0;
        bool decodingWhenAnswered = false;
        for (const Move& m : r.moves) {
            SCOPED_TRACE(m.to);
            const int before = w->CurrentFrame();
            if (m.hidden < 0) {
                w->SetFrame(m.to, true, true, false);
                EXPECT_EQ(w->CurrentFrame(), before); // out of range: nothing happens
                EXPECT_FALSE(w->PictureOnItsWay());
                continue;
            }
            const int asked = ++probes;
            QMetaObject::invokeMethod(
                w, [&, asked] { decodingWhenAnswered = asked == probes && w->PictureOnItsWay(); },
                Qt::QueuedConnection);
            w->SetFrame(m.to, true, true, m.to == before + 1);
            EXPECT_EQ(w->CurrentFrame(), m.to);
            ASSERT_TRUE(pictureCame(w));
            // The queued call was answered before the picture came.
            EXPECT_TRUE(decodingWhenAnswered);
            decodingWhenAnswered = false;
            EXPECT_EQ(w->HiddenDecodes(), m.hidden);
            EXPECT_EQ(w->LastShownFrame(), m.to);
            EXPECT_EQ(rampFrameOf(w->CurrentPicture()), m.to);
            const std::int64_t t = video_parts::frameTime(*w->recording(), m.to);
            EXPECT_EQ(w->ShownFrameTimeUTC(), t);
            EXPECT_EQ(w->lblframe->text(), video_parts::localText(t));
        }
        delete w;
    }
}

// A frame that gives no data when asked (its file cut short for a moment, as
// a copy in progress or a share may do) shows black; the next frame is then
// rebuilt from its key frame rather than decoded against the broken chain.
TEST(FrameDisplay, AMissingFrameRebuildsFromItsKeyFrame)
{
    if (!PlaybackHome::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    PlaybackHome home;
    const QString base =
        home.makeRecording(1, QStringLiteral("ramp"), home.greyRampClip(), {"--format", "h264", "--fps", "10"});
    frmVideoPlayer* w = home.open(1);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(moveTo(w, 53));
    ASSERT_TRUE(moveTo(w, 54));
    ASSERT_EQ(rampFrameOf(w->CurrentPicture()), 54);

    // The frames the decoder has read past 54 give their pictures; the next
    // one is asked when the window gets there.
    const int missing = 54 + PlaybackDecoder::PictureDelay() + 1;
    QFile data(QString::fromStdString(
        mrv::brennix::sectionPath(base.toStdString(), mrv::brennix::SectionFile::Data, 0)));
    ASSERT_TRUE(data.open(QIODevice::ReadWrite)) << data.fileName().toStdString();
    const QByteArray bytes = data.readAll();
    ASSERT_TRUE(data.resize(0));
    ASSERT_TRUE(moveTo(w, missing));
    EXPECT_EQ(w->CurrentFrame(), missing);
    EXPECT_FALSE(w->FrameHasData());

    ASSERT_TRUE(data.seek(0));
    ASSERT_EQ(data.write(bytes), bytes.size());
    ASSERT_TRUE(data.flush());
    ASSERT_TRUE(moveTo(w, missing + 1));
    EXPECT_TRUE(w->FrameHasData());
    EXPECT_EQ(w->HiddenDecodes(), missing + 1 - 51); // 51 to the missing one
    EXPECT_EQ(rampFrameOf(w->CurrentPicture()), missing + 1);
    // And on from there one decode a frame.
    ASSERT_TRUE(moveTo(w, missing + 2));
    EXPECT_EQ(w->HiddenDecodes(), 0);
    EXPECT_EQ(rampFrameOf(w->CurrentPicture()), missing + 2);
}

// Each opening's first picture is drawn for the size the window shows it at,
// not stretched from the smaller one it had before the window took the
// picture's size: the same picture the Fit key draws.
TEST(FrameDisplay, TheFirstPictureOfEachOpeningIsTheOneTheFitKeyShows)
{
    if (!PlaybackHome::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    PlaybackHome home;
    home.makeRecording(1, QStringLiteral("ramp"), home.greyRampClip(), {"--format", "h264", "--fps", "10"});
    home.makeRecording(2, QStringLiteral("jramp"), home.greyRampJpegClip(), {"--format", "jpeg", "--fps", "10"});
    for (const int id : {1, 2}) {
        for (int opening = 1; opening <= 5; ++opening) {
            SCOPED_TRACE(QStringLiteral("recording %1, opening %2").arg(id).arg(opening).toStdString());
            QPointer<frmVideoPlayer> w = home.open(id);
            ASSERT_FALSE(w.isNull());
            const auto drawnForItsSize = [&] {
                return !w->PictureOnItsWay() && w->CImg->shownImage().size() == w->CImg->size();
            };
            ASSERT_TRUE(mrv::desktoptest::spinUntil(drawnForItsSize, 30000))
                << w->CImg->shownImage().width() << "x" << w->CImg->shownImage().height() << " in "
                << w->CImg->width() << "x" << w->CImg->height();
            const QImage first = w->CImg->shownImage();
            w->FrameViewKeyClick(QStringLiteral("stretch"));
            ASSERT_TRUE(mrv::desktoptest::spinUntil(drawnForItsSize, 30000));
            EXPECT_EQ(w->CImg->shownImage(), first);
            w->close();
            delete w.data();
        }
    }
}

} // namespace
} // namespace mrv::player::test

namespace mrv::player::test {
namespace {

// The diagnostic command hosts the same window: a jump and a short play on a
// recording row, and the picture written at its own size.
TEST(FrameDisplay, PlaybackCommandReportsTheMoveAndWritesThePicture)
{
    if (!PlaybackHome::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    PlaybackHome home;
    home.makeRecording(1, QStringLiteral("ramp"), home.greyRampClip(), {"--format", "h264", "--fps", "10"});
    const QString png = home.path(QStringLiteral("f60.png"));
    const ToolRun jump = home.tool({"playback", "--db", home.dbPath(), "--rec", "1", "--frame", "60", "--png", png});
    ASSERT_EQ(jump.code, 0) << jump.err.toStdString();
    for (const char* line : {"frames=80", "shown=60", "hidden=9", "width=160", "height=120"})
        EXPECT_TRUE(jump.out.split('\n').contains(QString::fromLatin1(line))) << line << "\n" << jump.out.toStdString();
    const QImage picture(png);
    EXPECT_EQ(picture.size(), QSize(160, 120));
    EXPECT_EQ(rampFrameOf(picture), 60);

    const ToolRun bad = home.tool({"playback", "--db", home.dbPath(), "--rec", "9"});
    EXPECT_NE(bad.code, 0);
    EXPECT_TRUE(bad.err.contains("recording 9")) << bad.err.toStdString();
}

} // namespace
} // namespace mrv::player::test
