// Motion detection: analysis size, pacing, weights and the reported levels.
#include "FilterTestUtil.h"

#include "mrv/fennimore/MRV_FIMotDetection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace mrv::fennimore;
using namespace fennimore_test;

namespace {

// A chain with the motion filter over a YV12 picture, collecting levels.
struct MotionRig {
    MRV_FIMotDetection motion;
    std::vector<float> levels;
    std::vector<int> kinds;
    std::uint32_t ticks = 100000;
    std::unique_ptr<OneFilter> f;
    MotionRig(int w, int h, int colour = IVD_COLOR_YV12, const void* props = nullptr, int size = 0)
    {
        motion.setTickSource([this] { return ticks; });
        if (props != nullptr) {
            EXPECT_EQ(motion.SetFilterProps(props, size), 0);
        }
        f = std::make_unique<OneFilter>(motion, w, h, colour);
        f->chain.SetMetaDataCallback(
            [](void* user, void* data, int length) {
                auto* rig = static_cast<MotionRig*>(user);
                EXPECT_EQ(length, 12);
                MotionRecord r;
                std::memcpy(&r, data, sizeof r);
                EXPECT_EQ(r.payloadLength, 4);
                rig->kinds.push_back(r.kind);
                rig->levels.push_back(r.level);
                return 0;
            },
            this);
    }
    // Luma of the picture: `value` everywhere, `square` inside the box.
    void paint(int value, int x0 = 0, int y0 = 0, int size = 0, int square = 0)
    {
        FrameHeader h{};
        motion.GetSrcBitmapInfo(&h);
        for (int y = 0; y < h.biHeight; ++y)
            for (int x = 0; x < h.biWidth; ++x)
                f->frame[static_cast<std::size_t>(y * h.biWidth + x)] = static_cast<std::uint8_t>(
                    (x >= x0 && x < x0 + size && y >= y0 && y < y0 + size) ? square : value);
    }
    void stampedFrame(std::uint64_t stamp)
    {
        motion.SetTimeStamp(stamp);
        ASSERT_EQ(f->chain.Transform(), 0);
    }
};

} // namespace

TEST(Motion, AnalysisSizeAndCells)
{
    struct Case {
        int w, h, aw, ah;
    } cases[] = {{640, 480, 160, 120}, {120, 90, 120, 90}, {1920, 1080, 160, 90}};
    for (const auto& c : cases) {
        MotionRig rig(c.w, c.h);
        ASSERT_EQ(rig.f->init, 0);
        EXPECT_EQ(rig.motion.analysisWidth(), c.aw) << c.w;
        EXPECT_EQ(rig.motion.analysisHeight(), c.ah) << c.w;
        ASSERT_EQ(rig.motion.analysisAreas().size(), 1u);
        EXPECT_EQ(rig.motion.analysisAreas()[0].right, c.aw);
        EXPECT_EQ(rig.motion.analysisAreas()[0].bottom, c.ah);
    }
    MRV_FIMotDetection motion;
    const FrameHeader h = header(8, 8, 2);
    EXPECT_EQ(motion.Initialize(&h), 1);
}

TEST(Motion, ASquareMovingOverAStillBackground)
{
    // 144 x 96: cells of exactly 12 x 12; stamps 40 ms apart (alpha 0.04).
    MotionRig rig(144, 96);
    rig.paint(0);
    rig.stampedFrame(400000);
    rig.stampedFrame(800000);
    // A white square covering one cell: background there 0.04 x 255 = 10.2,
    // read as 10, so the cell differs by 245.
    rig.paint(0, 24, 24, 12, 255);
    rig.stampedFrame(1200000);
    // It moves one cell to the right: a fresh cell, again 245.
    rig.paint(0, 36, 24, 12, 255);
    rig.stampedFrame(1600000);
    // Gone: the trail of the two cells fades (9.4 and 9.8, read as 9).
    rig.paint(0);
    rig.stampedFrame(2000000);
    ASSERT_EQ(rig.levels.size(), 5u);
    const float expected[5] = {0, 0, 245, 245, 9};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(rig.levels[static_cast<std::size_t>(i)], expected[i]) << i;
    for (int kind : rig.kinds)
        EXPECT_EQ(kind, 7);
}

TEST(Motion, WholeFrameChangeAtAlpha004)
{
    MotionRig rig(640, 480, IVD_COLOR_RGB);
    std::fill(rig.f->frame.begin(), rig.f->frame.end(), 0);
    rig.stampedFrame(400000); // first frame seeds the background: level 0
    std::fill(rig.f->frame.begin(), rig.f->frame.end(), 255);
    rig.stampedFrame(800000);
    ASSERT_EQ(rig.levels.size(), 2u);
    EXPECT_FLOAT_EQ(rig.levels[0], 0.0f);
    EXPECT_FLOAT_EQ(rig.levels[1], 245.0f);
}

TEST(Motion, WithoutStampsAtMostRateAnalysesPerSecond)
{
    // Rate 0 in the props means 2 a second; frames 100 ms apart are analysed
    // on the first and then every fifth, with alpha 0.5.
    const MotionPropsHeader props{0, 0, 0, 0};
    MotionRig rig(160, 120, IVD_COLOR_YUY2, &props, sizeof props);
    EXPECT_EQ(rig.motion.intervalMs(), 500);
    std::fill(rig.f->frame.begin(), rig.f->frame.end(), 0);
    ASSERT_EQ(rig.f->chain.Transform(), 0);
    ASSERT_EQ(rig.levels.size(), 1u);
    for (int i = 1; i <= 5; ++i) {
        rig.ticks += 100;
        for (std::size_t b = 0; b < rig.f->frame.size(); b += 2)
            rig.f->frame[b] = 200; // luma bytes
        ASSERT_EQ(rig.f->chain.Transform(), 0);
        EXPECT_EQ(rig.levels.size(), i < 5 ? 1u : 2u) << i;
    }
    EXPECT_FLOAT_EQ(rig.levels[1], 100.0f); // background 0 -> 100
}

TEST(Motion, AreasLimitWhereChangesCount)
{
    // One area over the left half; a change on the right half is not seen.
    struct Block {
        MotionPropsHeader head;
        MRV_RECT area;
    } block{{1, 50, 1, 0}, {0, 0, 500, 1000}};
    MotionRig rig(144, 96, IVD_COLOR_YV12, &block, sizeof block);
    rig.paint(0);
    rig.stampedFrame(400000);
    rig.paint(0, 96, 24, 12, 255);
    rig.stampedFrame(800000);
    rig.paint(0, 24, 24, 12, 255);
    rig.stampedFrame(1200000);
    ASSERT_EQ(rig.levels.size(), 3u);
    EXPECT_FLOAT_EQ(rig.levels[1], 0.0f);
    EXPECT_FLOAT_EQ(rig.levels[2], 245.0f);

    // Size 0: the whole frame again, at once.
    ASSERT_EQ(rig.motion.SetFilterProps(nullptr, 0), 0);
    EXPECT_EQ(rig.motion.analysisAreas()[0].right, 144);
}

TEST(Motion, AreaCountIsBoundedByTheBlock)
{
    // The block claims 5 areas but holds one; an empty area adds nothing.
    struct Block {
        MotionPropsHeader head;
        MRV_RECT area;
    } block{{5, 0, 0, 4}, {300, 300, 300, 900}};
    MotionRig rig(144, 96, IVD_COLOR_YV12, &block, sizeof block);
    ASSERT_EQ(rig.motion.analysisAreas().size(), 1u);
    EXPECT_EQ(rig.motion.intervalMs(), 250);
    rig.paint(0);
    rig.stampedFrame(400000);
    rig.paint(255);
    rig.stampedFrame(800000);
    EXPECT_FLOAT_EQ(rig.levels.back(), 0.0f);
    const std::uint8_t tooShort[3] = {1, 2, 3};
    EXPECT_EQ(rig.motion.SetFilterProps(tooShort, 3), 1);
}
