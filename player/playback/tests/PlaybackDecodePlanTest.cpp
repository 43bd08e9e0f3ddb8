// What a playback window asks of its decoder, without a window: the plan fed
// the frames of real grey-ramp recordings (80 frames; H.264 with key frames
// at 1 and 51, JPEG whose frames stand alone).
#include "PlaybackFixture.h"

#include "playback/PlaybackDecodePlan.h"
#include "playback/PlaybackDecoder.h"

#include "recording/RecordTypes.h"

#include <QFile>

namespace mrv::player::test {
namespace {

using Motion = PlaybackDecodePlan::Motion;
using Sent = PlaybackDecodePlan::Sent;

// The frame numbers a job carries.
std::vector<std::int32_t> jobFrames(const PlaybackDecoder::Job& job)
{
    std::vector<std::int32_t> out;
    for (const auto& f : job.frames)
        out.push_back(f.number);
    return out;
}

std::vector<std::int32_t> frameRun(std::int32_t from, std::int32_t to)
{
    std::vector<std::int32_t> out;
    for (std::int32_t f = from; f <= to; ++f)
        out.push_back(f);
    return out;
}

class DecodePlan : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PlaybackHome::haveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
        home = std::make_unique<PlaybackHome>();
        h264Base = home->makeRecording(1, QStringLiteral("ramp"), home->greyRampClip(),
                                       {"--format", "h264", "--fps", "10"});
        const QString jpegBase = home->makeRecording(2, QStringLiteral("jramp"), home->greyRampJpegClip(),
                                                     {"--format", "jpeg", "--fps", "10"});
        ASSERT_EQ(h264.LoadRecording(h264Base.toStdString()), 0);
        ASSERT_EQ(jpeg.LoadRecording(jpegBase.toStdString()), 0);
        ASSERT_EQ(h264.TotalFrames(), 80);
        ASSERT_EQ(jpeg.TotalFrames(), 80);
    }

    std::unique_ptr<PlaybackHome> home;
    QString h264Base;
    mrv::brennix::CRecording h264;
    mrv::brennix::CRecording jpeg;
};

// A stopped window's moves in a key-frame format: each asks for its frame's
// picture alone, going on along the chain the decoder holds while the move
// is forward and the chain reaches the frame's key frame, else again from
// the key frame; the frames after the target bring its picture out, and
// at the recording's end the decoder empties itself.
TEST_F(DecodePlan, StillMovesGoOnAlongTheChainOrStartAgainAtTheKeyFrame)
{
    const std::int32_t d = PlaybackDecoder::PictureDelay();
    PlaybackDecodePlan plan;
    const struct {
        std::int32_t n;
        bool restart;
        std::int32_t from, to;
        bool drain;
    } moves[] = {
        {10, true, 1, 10 + d, false},
        {12, false, 11 + d, 12 + d, false}, // on from where the chain ends
        {60, true, 51, std::min(60 + d, 80), 60 + d > 80},
        {20, true, 1, 20 + d, false},       // backwards: the chain is past it
        {80, true, 51, 80, d > 0},          // the end: nothing comes after it
    };
    std::uint64_t lastTag = 0;
    for (const auto& m : moves) {
        SCOPED_TRACE(m.n);
        PlaybackDecoder::Job job;
        ASSERT_EQ(plan.jobFor(h264, m.n, Motion::Still, job), Sent::Sent);
        EXPECT_EQ(job.restart, m.restart);
        EXPECT_EQ(job.supersede, m.restart);
        EXPECT_EQ(jobFrames(job), frameRun(m.from, m.to));
        EXPECT_EQ(job.wantFrom, m.n);
        EXPECT_EQ(job.wantTo, m.n);
        EXPECT_EQ(job.drain, m.drain);
        EXPECT_GT(job.tag, lastTag);
        lastTag = job.tag;
        if (m.restart) {
            EXPECT_EQ(plan.chainTag(), job.tag);
        }
        EXPECT_TRUE(plan.asked(m.n));
    }
    // An emptied decoder holds no chain: the next move starts again.
    PlaybackDecoder::Job after;
    ASSERT_EQ(plan.jobFor(h264, 79, Motion::Still, after), Sent::Sent);
    EXPECT_TRUE(after.restart);
    EXPECT_EQ(jobFrames(after).front(), 51);

    // Answers: one per frame asked, of its own job only; once the jobs are
    // dropped, their answers come too late and the chain starts again.
    EXPECT_FALSE(plan.answered(79, after.tag - 1));
    EXPECT_TRUE(plan.answered(79, after.tag));
    EXPECT_FALSE(plan.asked(79));
    EXPECT_FALSE(plan.tooLate(after.tag));
    plan.dropAll();
    EXPECT_TRUE(plan.tooLate(after.tag));
    EXPECT_EQ(plan.framesAsked(), 0U);
    PlaybackDecoder::Job next;
    ASSERT_EQ(plan.jobFor(h264, 10, Motion::Still, next), Sent::Sent);
    ASSERT_EQ(plan.jobFor(h264, 12, Motion::Still, next), Sent::Sent);
    EXPECT_FALSE(next.restart);
    plan.jobFailed(next.tag);
    ASSERT_EQ(plan.jobFor(h264, 14, Motion::Still, next), Sent::Sent);
    EXPECT_TRUE(next.restart);
    EXPECT_FALSE(plan.tooLate(next.tag));
}

// JPEG frames stand alone: one frame a job, decoded and handed out at once.
// A stopped window's move takes the place of the one before; played forward
// the jobs follow one another and the pictures on the way still count.
TEST_F(DecodePlan, JpegFramesGoOneAJob)
{
    PlaybackDecodePlan plan;
    PlaybackDecoder::Job still;
    ASSERT_EQ(plan.jobFor(jpeg, 30, Motion::Still, still), Sent::Sent);
    EXPECT_EQ(jobFrames(still), frameRun(30, 30));
    EXPECT_TRUE(still.restart && still.drain && still.supersede);
    EXPECT_EQ(plan.chainTag(), still.tag);
    for (std::int32_t n : {31, 32}) {
        PlaybackDecoder::Job forward;
        ASSERT_EQ(plan.jobFor(jpeg, n, Motion::Forward, forward), Sent::Sent);
        EXPECT_EQ(jobFrames(forward), frameRun(n, n));
        EXPECT_TRUE(forward.restart && forward.drain);
        EXPECT_FALSE(forward.supersede);
        EXPECT_EQ(plan.chainTag(), still.tag);
    }
    EXPECT_EQ(plan.framesAsked(), 3U);
    plan.leaveChain();
    EXPECT_GT(plan.chainTag(), still.tag + 2);
}

// Played backwards, a job decodes the group up to the frame and wants as
// many of its pictures as the cache holds; the group before it is read
// ahead while the cache has room for it and for what is kept and asked.
TEST_F(DecodePlan, BackwardPlayTakesWholeGroupsAndReadsTheOneBeforeAhead)
{
    const std::size_t each = 1000;
    const struct {
        const char* what;
        mrv::brennix::CRecording* rec;
        std::size_t cachePictures;
        std::int32_t n, key, wantFrom;
        bool readAhead; // the group before, whole
        std::int32_t aheadFrom;
    } cases[] = {
        {"H.264", &h264, 100, 70, 51, 51, true, 1},
        {"H.264, a cache of five pictures", &h264, 5, 70, 51, 66, false, 0},
        {"H.264, room for both groups", &h264, 70, 70, 51, 51, true, 1},
        {"H.264, room for one", &h264, 69, 70, 51, 51, false, 0},
        {"H.264, the first group", &h264, 100, 40, 1, 1, false, 0},
        {"JPEG, groups of 25", &jpeg, 100, 60, 51, 51, true, 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaybackDecodePlan plan(c.cachePictures * each);
        plan.setPictureBytes(each);
        PlaybackDecoder::Job job;
        ASSERT_EQ(plan.jobFor(*c.rec, c.n, Motion::Backward, job), Sent::Sent);
        EXPECT_EQ(jobFrames(job), frameRun(c.key, c.n));
        EXPECT_TRUE(job.restart && job.supersede && job.drain);
        EXPECT_EQ(job.wantFrom, c.wantFrom);
        EXPECT_EQ(job.wantTo, c.n);
        PlaybackDecoder::Job ahead;
        ASSERT_EQ(plan.readAheadFor(*c.rec, c.n, ahead), c.readAhead);
        if (!c.readAhead)
            continue;
        EXPECT_EQ(jobFrames(ahead), frameRun(c.aheadFrom, c.key - 1));
        EXPECT_EQ(ahead.wantFrom, c.aheadFrom);
        EXPECT_EQ(ahead.wantTo, c.key - 1);
        EXPECT_TRUE(ahead.restart && ahead.drain);
        EXPECT_FALSE(ahead.supersede); // it waits its turn
        EXPECT_EQ(plan.chainTag(), ahead.tag);
        // Asked once.
        PlaybackDecoder::Job again;
        EXPECT_FALSE(plan.readAheadFor(*c.rec, c.n, again));
    }
}

// The pictures kept for backward play stay within the cache: over it the
// frames after the one shown go first, then the lowest.
TEST(DecodePlanCache, OverTheLimitTheFramesAfterTheShownOneGoFirst)
{
    PlaybackDecodePlan plan(300);
    const auto picture = [](std::int32_t frame) {
        auto p = std::make_shared<PlaybackDecoder::Picture>();
        p->frame = frame;
        p->bytes.resize(100);
        return PlaybackDecodePlan::Picture(p);
    };
    const struct {
        std::int32_t kept, shown;
        std::vector<std::int32_t> after;
    } steps[] = {
        {12, 12, {12}},         {11, 12, {11, 12}},     {10, 11, {10, 11, 12}},
        {9, 10, {9, 10, 11}},   // 12 is behind the play
        {8, 11, {9, 10, 11}},   // nothing after the shown one: the lowest goes
        {10, 10, {9, 10, 11}},  // kept already
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.kept);
        plan.keep(picture(s.kept), s.shown);
        std::vector<std::int32_t> now;
        for (std::int32_t f = 1; f <= 20; ++f)
            if (plan.kept(f))
                now.push_back(f);
        EXPECT_EQ(now, s.after);
        EXPECT_EQ(plan.keptBytes(), 100 * s.after.size());
    }
    plan.dropAll();
    EXPECT_FALSE(plan.kept(10));
    EXPECT_EQ(plan.keptBytes(), 0U);
}

// A frame without data (its file cut short for a moment): right after the
// chain it shows black; further on the window decodes it its own way.
// Either way the next job starts again at the key frame.
TEST_F(DecodePlan, AFrameWithoutDataBreaksTheChain)
{
    const std::int32_t d = PlaybackDecoder::PictureDelay();
    PlaybackDecodePlan plan;
    PlaybackDecoder::Job job;
    ASSERT_EQ(plan.jobFor(h264, 53, Motion::Still, job), Sent::Sent);
    QFile data(QString::fromStdString(
        mrv::brennix::sectionPath(h264Base.toStdString(), mrv::brennix::SectionFile::Data, 0)));
    ASSERT_TRUE(data.open(QIODevice::ReadWrite)) << data.fileName().toStdString();
    const QByteArray bytes = data.readAll();
    ASSERT_TRUE(data.resize(0));
    PlaybackDecoder::Job none;
    EXPECT_EQ(plan.jobFor(h264, 53 + d + 1, Motion::Still, none), Sent::TargetMissing);
    EXPECT_EQ(plan.jobFor(h264, 70, Motion::Still, none), Sent::Failed);
    ASSERT_TRUE(data.seek(0));
    ASSERT_EQ(data.write(bytes), bytes.size());
    ASSERT_TRUE(data.flush());
    PlaybackDecoder::Job again;
    ASSERT_EQ(plan.jobFor(h264, 53 + d + 2, Motion::Still, again), Sent::Sent);
    EXPECT_TRUE(again.restart);
    EXPECT_EQ(jobFrames(again).front(), 51);
}

} // namespace
} // namespace mrv::player::test
