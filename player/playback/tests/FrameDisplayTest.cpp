// Frame display of the playback window: jumps decode their key-frame chain
// hidden and show only the target; the picture is the target frame's.
#include "PlaybackFixture.h"

#include "recording/RecordTypes.h"

#include <QFile>

namespace mrv::player::test {
namespace {

TEST(FrameDisplay, JumpsDecodeTheirChainHiddenAndShowTheTarget)
{
    if (!PlaybackHome::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    PlaybackHome home;
    home.makeRecording(1, QStringLiteral("ramp"), home.greyRampClip(), {"--format", "h264", "--fps", "10"});
    frmVideoPlayer* w = home.open(1);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->TotalFrames(), 80);
    EXPECT_EQ(w->CurrentFrame(), 1);
    EXPECT_EQ(rampFrameOf(w->CurrentPicture()), 1);

    // Key frames at 1 and 51: each move decodes the frames between the
    // nearest usable start and the target without showing them.
    struct Move {
        int to;
        int hidden;
    };
    const Move moves[] = {{10, 9}, {60, 9}, {62, 1}, {63, 0}, {20, 19}, {0, -1}, {81, -1}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.to);
        const int before = w->CurrentFrame();
        w->SetFrame(m.to, true, true, m.to == before + 1);
        if (m.hidden < 0) {
            EXPECT_EQ(w->CurrentFrame(), before); // out of range: nothing happens
            continue;
        }
        EXPECT_EQ(w->CurrentFrame(), m.to);
        EXPECT_EQ(w->HiddenDecodes(), m.hidden);
        EXPECT_EQ(w->LastShownFrame(), m.to);
        EXPECT_EQ(rampFrameOf(w->CurrentPicture()), m.to);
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
    w->SetFrame(53, true, true, false);
    w->SetFrame(54, true, true, true);
    ASSERT_EQ(w->LastDecodedFrame(), 54);

    QFile data(QString::fromStdString(
        mrv::brennix::sectionPath(base.toStdString(), mrv::brennix::SectionFile::Data, 0)));
    ASSERT_TRUE(data.open(QIODevice::ReadWrite)) << data.fileName().toStdString();
    const QByteArray bytes = data.readAll();
    ASSERT_TRUE(data.resize(0));
    w->SetFrame(55, true, true, true);
    EXPECT_EQ(w->CurrentFrame(), 55);
    EXPECT_FALSE(w->FrameHasData());
    EXPECT_EQ(w->LastDecodedFrame(), -1);

    ASSERT_TRUE(data.seek(0));
    ASSERT_EQ(data.write(bytes), bytes.size());
    ASSERT_TRUE(data.flush());
    w->SetFrame(56, true, true, true);
    EXPECT_TRUE(w->FrameHasData());
    EXPECT_EQ(w->HiddenDecodes(), 5); // 51 to 55
    EXPECT_EQ(w->LastDecodedFrame(), 56);
    EXPECT_EQ(rampFrameOf(w->CurrentPicture()), 56);
    // And on from there one request a frame.
    w->SetFrame(57, true, true, true);
    EXPECT_EQ(w->HiddenDecodes(), 0);
    EXPECT_EQ(rampFrameOf(w->CurrentPicture()), 57);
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
