/*
 * Moves records from the filter chains' callbacks to the host's thread. The sinks copy each record
 * into its chain's queue; handOver takes the whole queue, makes one record current at a time,
 * calls tell_ and blocks until handled() or the stop event. The queues and the current record have
 * separate locks, so a chain can queue while the host reads.
 */
#include "MorvaneCamControl/MetaDataQueue.h"

#include <cstring>

namespace mrv::camctrl {

namespace {

constexpr std::size_t kIdAndLength = 8;

} // namespace

MetaDataQueue::MetaDataQueue(EventSet& events, EventSet::Event& stop, std::function<void()> tell)
    : events_(events), stop_(stop), tell_(std::move(tell))
{
}

int MetaDataQueue::videoSink(void* self, void* data, int length)
{
    static_cast<MetaDataQueue*>(self)->queue(kVideo, data, length);
    return 0;
}

int MetaDataQueue::audioSink(void* self, void* data, int length)
{
    static_cast<MetaDataQueue*>(self)->queue(kAudio, data, length);
    return 0;
}

void MetaDataQueue::queue(Chain chain, const void* data, int length)
{
    if (!data || length < static_cast<int>(kIdAndLength))
        return;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::lock_guard g(queueLock_);
    queues_[chain].emplace_back(p, p + length);
}

std::vector<MetaDataQueue::Record> MetaDataQueue::take(Chain chain)
{
    std::vector<Record> records;
    std::lock_guard g(queueLock_);
    records.swap(queues_[chain]);
    return records;
}

void MetaDataQueue::handOver(Chain chain)
{
    std::vector<Record> records = take(chain);
    for (auto& record : records) {
        std::lock_guard turn(turn_);
        setCurrent(std::move(record));
        // Cleared before tell_, since the host may answer at once and a later reset would lose
        // that; a leftover signal would end the wait early.
        events_.reset(handled_);
        tell_();
        if (events_.waitAny(handled_, stop_) != 0)
            break;
    }
}

void MetaDataQueue::setCurrent(Record record)
{
    std::lock_guard g(currentLock_);
    current_.swap(record);
}

bool MetaDataQueue::current(Seen& out) const
{
    std::lock_guard g(currentLock_);
    if (current_.size() < kIdAndLength)
        return false;
    std::int32_t id = 0, len = 0;
    std::memcpy(&id, current_.data(), 4);
    std::memcpy(&len, current_.data() + 4, 4);
    // Only the low half survives: id 0x00012345 is seen as 0x2345. The data's size comes from the
    // record itself, not from this length.
    out.id = static_cast<short>(id & 0xFFFF);
    out.length = static_cast<short>(len & 0xFFFF);
    out.data = QByteArray(reinterpret_cast<const char*>(current_.data() + kIdAndLength),
                          static_cast<qsizetype>(current_.size() - kIdAndLength));
    return true;
}

void MetaDataQueue::handled()
{
    events_.set(handled_);
}

} // namespace mrv::camctrl
