// Frame display of the playback window: jumps decode their key-frame chain
// hidden and show only the target; the picture is the target frame's.
#include "PlaybackFixture.h"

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
