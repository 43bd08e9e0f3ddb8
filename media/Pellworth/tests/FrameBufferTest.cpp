#include "mrv/pellworth/CSyncFrameBuffer.h"
#include "mrv/pellworth/MRV_Pellworth.h"

#include "Collector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

// Pulls the next frame, checks its timestamp and gives the slot back.
void expectNext(CSyncFrameBuffer& b, std::uint64_t ts)
{
    CBufferedFrame* f = b.PullFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->timestamp, ts);
    b.ReleaseFrame(f);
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

// Direct delivery: an unpaced buffer hands each frame to the sink inside the
// push, with the timestamps and types of queued delivery, and gives its slot
// back; a paced buffer keeps queueing, as pacing needs the delivery thread.
TEST(FrameBufferTest, DirectDeliveryHandsFramesOverInsideThePush)
{
    struct Case {
        bool direct;
        int delayMs;
        bool inPush;
    };
    for (const Case c : {Case{false, 0, false}, Case{true, 0, true}, Case{true, 1000, false}}) {
        SCOPED_TRACE(testing::Message() << "direct " << c.direct << " delay " << c.delayMs);
        BareParser p;
        p.SetStreamParameters(0, 8000, 0, c.delayMs > 0);
        p.config = CFrameBufferConfig(c.delayMs, c.delayMs > 0 ? 0 : 1, 8000);
        test::Collector sink(&p);
        p.Initialize();
        p.SetDirectDelivery(c.direct);
        CSyncFrameBuffer& b = p.Buffer();
        const std::uint64_t stamps[] = {100, 100, 100 + 8000ull * 300000};
        const int lengths[] = {4, 0, 4};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(b.PushFrame(filled(b, stamps[i], i, lengths[i])), 0);
            if (c.inPush) {
                EXPECT_EQ(sink.frames().size(), i < 2 ? 1u : 2u) << "delivered before the push returned";
                EXPECT_EQ(b.SlotsInUse(), 0);
            }
            if (c.delayMs > 0 && i == 0) {
                EXPECT_TRUE(sink.frames().empty()) << "a paced ring still collects its second";
            }
        }
        if (c.delayMs > 0) {
            p.Stop();
            continue;
        }
        const auto frames = sink.waitFor(2);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].timestampMs, 0);
        EXPECT_EQ(frames[1].timestampMs, 300000000);
        EXPECT_EQ(frames[1].type, 2);
        p.Stop();
    }
}

// A consumer that stalls puts the frames behind the one it takes more than a
// second past their due time: the queued frames are dropped, delivery waits
// for the next key frame (types 0 to 2), and its timestamp goes on in the
// stream's own time.
TEST(FrameBufferTest, LateFramesResyncOnTheNextKeyFrame)
{
    CSyncFrameBuffer b;
    const CFrameBufferConfig c(100, 0, 1000);
    b.Configure(&c);
    for (std::uint64_t ts : {1000u, 1040u, 1080u, 1120u})
        ASSERT_EQ(b.PushFrame(filled(b, ts)), 0);
    ASSERT_EQ(b.RingSize(), 4);
    expectNext(b, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1300)); // the stall
    CBufferedFrame* f = b.PullFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->timestamp, 40u);
    EXPECT_EQ(b.ValidCount(), 0) << "the late frames are dropped";
    EXPECT_EQ(b.SlotsInUse(), 1) << "only the frame being delivered is held";
    b.ReleaseFrame(f);

    ASSERT_EQ(b.PushFrame(filled(b, 1160, 3)), 0);
    EXPECT_EQ(b.ValidCount(), 0) << "no key frame yet: discarded";
    EXPECT_EQ(b.SlotsInUse(), 0);
    for (std::uint64_t ts : {1200u, 1240u})
        ASSERT_EQ(b.PushFrame(filled(b, ts, 1)), 0);
    expectNext(b, 200);
    expectNext(b, 240);
    b.StopBuffer();
}

// When the ring drains, delivery waits for new frames and their timestamps go
// on in the stream's own time; a stream whose time starts at 0 is no
// exception.
TEST(FrameBufferTest, TimestampsStayContinuousAfterTheRingDrains)
{
    CSyncFrameBuffer b;
    const CFrameBufferConfig c(100, 0, 1000);
    b.Configure(&c);
    for (const std::uint64_t start : {0u, 2000u}) {
        SCOPED_TRACE(start);
        for (std::uint64_t ts = start; ts <= start + 120; ts += 40)
            ASSERT_EQ(b.PushFrame(filled(b, ts)), 0);
        ASSERT_EQ(b.RingSize(), 4) << "one delay's worth collected";
        for (std::uint64_t ts = start; ts <= start + 120; ts += 40)
            expectNext(b, ts);
        EXPECT_EQ(b.ValidCount(), 0);
    }
    b.StopBuffer();
}

// Paced delivery at clock rates below 1000 ticks a second (a clock of whole
// seconds included): one second is collected, frames come out at the pace of
// their timestamps, converted to milliseconds.
TEST(FrameBufferTest, PacedDeliveryAtSlowClockRates)
{
    struct Case {
        int rate;
        std::uint64_t step;
        std::vector<int> ms;
    } cases[] = {
        {1, 1, {0, 1000}},
        {8, 2, {0, 250, 500, 750, 1000}},
        {999, 333, {0, 333, 666, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        BareParser p;
        p.SetStreamParameters(0, c.rate, 0, true);
        p.config = CFrameBufferConfig(1000, 0, c.rate);
        test::Collector sink(&p);
        p.Initialize();
        CSyncFrameBuffer& b = p.Buffer();
        for (std::size_t i = 0; i < c.ms.size(); ++i)
            ASSERT_EQ(b.PushFrame(filled(b, 7 + c.step * i)), 0);
        EXPECT_EQ(b.RingSize(), static_cast<int>(c.ms.size()));
        const auto frames = sink.waitFor(c.ms.size(), 30000);
        ASSERT_EQ(frames.size(), c.ms.size());
        for (std::size_t i = 0; i < c.ms.size(); ++i)
            EXPECT_EQ(frames[i].timestampMs, c.ms[i]) << i;
        p.Stop();
    }
}
