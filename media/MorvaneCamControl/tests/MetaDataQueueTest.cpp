// Analytics records on their way from the filter chains to the host, with
// threads standing in for the frame path, the sound path and the host.
#include "MorvaneCamControl/MetaDataQueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using mrv::camctrl::EventSet;
using mrv::camctrl::MetaDataQueue;

namespace {

std::vector<std::uint8_t> record(std::int32_t id, std::int32_t length, const char* data)
{
    std::vector<std::uint8_t> r(8 + std::strlen(data));
    std::memcpy(r.data(), &id, 4);
    std::memcpy(r.data() + 4, &length, 4);
    std::memcpy(r.data() + 8, data, std::strlen(data));
    return r;
}

void report(MetaDataQueue& q, int (*sink)(void*, void*, int), std::vector<std::uint8_t> r)
{
    sink(&q, r.data(), static_cast<int>(r.size()));
}

// The host's side: counts the records it was told of and not yet handled.
struct Host {
    std::mutex m;
    std::condition_variable cv;
    int told = 0;
    void tell()
    {
        std::lock_guard g(m);
        ++told;
        cv.notify_all();
    }
    // Waits until a record is current, and says how many are.
    int next()
    {
        std::unique_lock g(m);
        cv.wait(g, [&] { return told > 0; });
        const int n = told;
        --told;
        return n;
    }
};

TEST(MetaDataQueue, RecordsReachTheHostOneAtATimeInTheOrderTheirChainReportedThem)
{
    EventSet events;
    EventSet::Event stop{false, true};
    Host host;
    MetaDataQueue q(events, stop, [&] { host.tell(); });
    for (int i = 1; i <= 3; ++i) {
        report(q, MetaDataQueue::videoSink, record(i, 1, "v"));
        report(q, MetaDataQueue::audioSink, record(0x10000 + 20, i, "a"));
    }
    const std::uint8_t cut[7] = {};
    MetaDataQueue::videoSink(&q, const_cast<std::uint8_t*>(cut), 7); // no room for id and length
    MetaDataQueue::videoSink(&q, nullptr, 8);

    std::thread video([&] { q.handOver(MetaDataQueue::kVideo); });
    std::thread audio([&] { q.handOver(MetaDataQueue::kAudio); });
    std::vector<short> videoIds, audioLengths;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(host.next(), 1) << "one record at a time";
        MetaDataQueue::Seen seen;
        ASSERT_TRUE(q.current(seen));
        if (seen.data == "v") {
            videoIds.push_back(seen.id);
        } else {
            EXPECT_EQ(seen.data, "a");
            EXPECT_EQ(seen.id, 20) << "the low 16 bits";
            audioLengths.push_back(seen.length);
        }
        q.handled();
    }
    video.join();
    audio.join();
    EXPECT_EQ(videoIds, (std::vector<short>{1, 2, 3}));
    EXPECT_EQ(audioLengths, (std::vector<short>{1, 2, 3}));
    EXPECT_TRUE(q.take(MetaDataQueue::kVideo).empty()) << "the cut records were never queued";

    // The length is the low 16 bits taken as signed.
    q.setCurrent(record(7, 0x1FFFF, ""));
    MetaDataQueue::Seen seen;
    ASSERT_TRUE(q.current(seen));
    EXPECT_EQ(seen.length, -1);
    EXPECT_TRUE(seen.data.isEmpty());
}

TEST(MetaDataQueue, AStopEndsTheHandOverAndDropsTheRest)
{
    EventSet events;
    EventSet::Event stop{false, true};
    Host host;
    MetaDataQueue q(events, stop, [&] { host.tell(); });
    for (int i = 1; i <= 3; ++i)
        report(q, MetaDataQueue::videoSink, record(i, 0, ""));
    std::thread video([&] { q.handOver(MetaDataQueue::kVideo); });
    EXPECT_EQ(host.next(), 1);
    events.set(stop); // the host never handles it: the control stops instead
    video.join();
    EXPECT_EQ(host.told, 0) << "no record after the stop";
    EXPECT_TRUE(q.take(MetaDataQueue::kVideo).empty());
    // The host's own thread takes what its call queued, in order.
    report(q, MetaDataQueue::videoSink, record(4, 0, ""));
    report(q, MetaDataQueue::videoSink, record(5, 0, ""));
    const auto taken = q.take(MetaDataQueue::kVideo);
    ASSERT_EQ(taken.size(), 2u);
    q.setCurrent(taken[1]);
    MetaDataQueue::Seen seen;
    ASSERT_TRUE(q.current(seen));
    EXPECT_EQ(seen.id, 5);
}

} // namespace
