#include "mrv/pellworth/CSyncFrameBuffer.h"
#include "mrv/pellworth/MRV_Pellworth.h"

#include "Collector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace mrv::pellworth;

namespace {

CBufferedFrame* filled(CSyncFrameBuffer& b, std::uint64_t ts, int type = 0, int length = 4)
{
    CBufferedFrame* f = b.GetFreeFrame();
    if (!f)
        return nullptr;
    f->Reserve(length, 64);
    f->length = length;
    f->timestamp = ts;
    f->type = type;
    return f;
}

// A parser whose frames are pushed by the test itself.
class BareParser : public MRV_Pellworth {
public:
    ~BareParser() override { mt_destroy(); }
    int Initialize() override
    {
        RestartWith(slot_);
        buffer_.ReleaseFrame(slot_);
        slot_ = nullptr;
        return 0;
    }
    void ConfigureBuffer() override { buffer_.Configure(&config); }
    CFrameBufferConfig config{0, 1, 0};

protected:
    int ParseSample() override { return DeliverNext(); }

private:
    CBufferedFrame* slot_ = nullptr;
};

} // namespace

// Unpaced with one place: a frame is handed over as soon as it is stored, and
// the next push waits until it has been taken.
TEST(FrameBufferTest, SinglePlaceHandsOverOneAtATime)
{
    CSyncFrameBuffer b;
    const CFrameBufferConfig c(0, 1, 0);
    b.Configure(&c);
    ASSERT_EQ(b.PushFrame(filled(b, 0)), 0);
    std::atomic<bool> second{false};
    std::thread t([&] {
        b.PushFrame(filled(b, 0, 0, 8));
        second = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second);
    CBufferedFrame* f = b.PullFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->length, 4);
    b.ReleaseFrame(f);
    t.join();
    f = b.PullFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->length, 8);
    b.ReleaseFrame(f);
    b.StopBuffer();
    EXPECT_EQ(b.PullFrame(), nullptr);
    EXPECT_EQ(b.PushFrame(filled(b, 0)), -1);
}

// Paced with a one-second delay at 90 kHz: delivery starts once a frame one
// second after the first is held, with timestamps relative to the first.
TEST(FrameBufferTest, PacedDelayCollectsOneSecond)
{
    CSyncFrameBuffer b;
    const CFrameBufferConfig c(1000, 0, 90000);
    b.Configure(&c);
    const std::uint64_t first = 5000;
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ(b.PushFrame(filled(b, first + 3600u * i)), 0);
    EXPECT_EQ(b.RingSize(), -1);
    ASSERT_EQ(b.PushFrame(filled(b, first + 90000)), 0);
    EXPECT_EQ(b.RingSize(), 26);
    CBufferedFrame* f = b.PullFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->timestamp, 0u);
    b.ReleaseFrame(f);
    f = b.PullFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->timestamp, 3600u);
    b.ReleaseFrame(f);
    b.StopBuffer();
}

// Without a clock a collecting ring stops at its 160 slots instead of
// running past them.
TEST(FrameBufferTest, CollectingWithoutClockStopsAtTheSlots)
{
    CSyncFrameBuffer b;
    const CFrameBufferConfig c(500, 0, 0);
    b.Configure(&c);
    for (int i = 0; i < CSyncFrameBuffer::kSlots; ++i)
        ASSERT_EQ(b.PushFrame(filled(b, 0)), 0);
    EXPECT_EQ(b.RingSize(), CSyncFrameBuffer::kSlots);
    EXPECT_EQ(b.GetFreeFrame(), nullptr); // all slots held; gives up after its tries
    b.StopBuffer();
}

// Reconfiguring releases queued frames but keeps a slot that is still being
// filled.
TEST(FrameBufferTest, ConfigureKeepsSlotsInUse)
{
    CSyncFrameBuffer b;
    const CFrameBufferConfig c(0, 4, 0);
    b.Configure(&c);
    CBufferedFrame* filling = filled(b, 0, 0, 16);
    ASSERT_EQ(b.PushFrame(filled(b, 0)), 0);
    ASSERT_EQ(b.SlotsInUse(), 2);
    b.Configure(nullptr);
    EXPECT_EQ(b.SlotsInUse(), 1);
    EXPECT_EQ(filling->length, 16);
    filling->data[15] = 7; // still ours
    b.ReleaseFrame(filling);
    EXPECT_EQ(b.SlotsInUse(), 0);
}

// Delivery through a parser: timestamps convert in 64 bits at any clock rate,
// an empty frame is skipped without ending delivery.
TEST(FrameBufferTest, DeliveryConvertsTimestampsAndSkipsEmptyFrames)
{
    BareParser p;
    p.SetStreamParameters(0, 8000, 0, false);
    p.config = CFrameBufferConfig(0, 1, 8000);
    test::Collector sink(&p);
    p.Initialize();
    CSyncFrameBuffer& b = p.Buffer();
    ASSERT_EQ(b.PushFrame(filled(b, 100)), 0);                     // the push base
    ASSERT_EQ(b.PushFrame(filled(b, 100, 0, 0)), 0);               // empty
    ASSERT_EQ(b.PushFrame(filled(b, 100 + 8000ull * 300000, 1)), 0); // 300000 s later
    const auto frames = sink.waitFor(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].timestampMs, 0);
    EXPECT_EQ(frames[1].timestampMs, 300000000);
    EXPECT_EQ(frames[1].type, 1);
    p.Stop();
}
