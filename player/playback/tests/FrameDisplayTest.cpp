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
