#pragma once
// Analytics results (metadata records) on their way from the filter chains
// to the host. A chain reports a record from inside its Transform, with the
// filter lock held, on the thread that runs it: the record is only queued
// there, so that a host changing filter props from its handler cannot
// deadlock the frame path. Once the lock is released that thread hands its
// queue over one record at a time, in the order the chain reported them:
// the record becomes the current one, the host's thread is told, and the
// thread waits until the host has handled it or the control stops, so the
// host's handlers pace the analytics. The video and the audio chain queue
// apart and take turns at the hand-over. A record is an id and a length
// (32-bit each) and its data; anything shorter than id and length is not
// queued. A queue holds what one Transform reported: each is handed over
// (or, stopped, dropped) before the chain runs again.
#include "MorvaneCamControl/EventSet.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace mrv::camctrl {

class MetaDataQueue {
public:
    using Record = std::vector<std::uint8_t>;
    enum Chain { kVideo, kAudio };
    // A record as the host gets it: the low 16 bits of id and length, and
    // the bytes after them.
    struct Seen {
        short id = 0;
        short length = 0;
        QByteArray data;
    };

    // `stop`, an event of `events`, ends a hand-over when set; `tell` lets
    // the host's thread know that a record is current.
    MetaDataQueue(EventSet& events, EventSet::Event& stop, std::function<void()> tell);
    MetaDataQueue(const MetaDataQueue&) = delete;
    MetaDataQueue& operator=(const MetaDataQueue&) = delete;

    // The chains' metadata callbacks, the queue as user value.
    static int videoSink(void* self, void* data, int length);
    static int audioSink(void* self, void* data, int length);

    // A pipeline thread, no lock held: hands the chain's queue over. Once
    // the control stops the rest of the queue is dropped.
    void handOver(Chain chain);
    // The host's thread ran the chain itself: the queued records, which it
    // hands out once its call is done, each made current by setCurrent.
    std::vector<Record> take(Chain chain);
    void setCurrent(Record record);

    // The host's thread, told of a record: the current one (false when none
    // is whole), and then that it was handled, which lets a waiting
    // hand-over go on.
    bool current(Seen& out) const;
    void handled();

private:
    void queue(Chain chain, const void* data, int length);

    EventSet& events_;
    EventSet::Event& stop_;
    EventSet::Event handled_{false, false};
    std::function<void()> tell_;
    std::mutex queueLock_;
    std::vector<Record> queues_[2];
    // Held by a hand-over from making a record current until it was handled.
    std::mutex turn_;
    mutable std::mutex currentLock_;
    Record current_;
};

} // namespace mrv::camctrl
