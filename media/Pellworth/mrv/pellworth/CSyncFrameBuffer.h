#pragma once
// The paced frame buffer between a parser's receive side and its delivery
// thread: 160 reusable slots, a ring in delivery order, and optional pacing
// that holds frames back for a delay and then releases them at the pace of
// their timestamps.
#include "mrv/pellworth/CBufferedFrame.h"
#include "mrv/pellworth/CFrameBufferConfig.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace mrv::pellworth {

class CSyncFrameBuffer {
public:
    static constexpr int kSlots = 160;

    CSyncFrameBuffer();
    CSyncFrameBuffer(const CSyncFrameBuffer&) = delete;
    CSyncFrameBuffer& operator=(const CSyncFrameBuffer&) = delete;
    virtual ~CSyncFrameBuffer();

    // A free slot, or null after five tries 100 ms apart.
    CBufferedFrame* GetFreeFrame();
    // Queues a filled slot; -1 when the buffer is stopped, else 0. Waits while
    // the ring is full.
    int PushFrame(CBufferedFrame* frame);
    // The next frame to deliver, waiting until it is due; null when stopped.
    // The caller releases it after use.
    CBufferedFrame* PullFrame();
    void ReleaseFrame(CBufferedFrame* frame);
    // Resets the ring and applies `config` (null keeps the current one).
    // Queued frames are released; slots still held by a caller stay valid.
    void Configure(const CFrameBufferConfig* config);
    // Wakes every waiting push and pull; they return -1 / null from now on.
    void StopBuffer();
    // With a handler and no pacing delay, PushFrame hands each frame to it on
    // the pushing thread (time stamps as PullFrame would give them) and
    // releases the slot afterwards, instead of queueing it for the delivery
    // thread. Null goes back to queueing.
    void SetDirectHandler(std::function<void(CBufferedFrame*)> handler);

    // Inspection.
    int RingSize();
    int ValidCount();
    bool Stopped();
    int SlotsInUse();

private:
    using Clock = std::chrono::steady_clock;
    void releaseLocked(CBufferedFrame* frame);
    void setTimerLocked(std::chrono::microseconds after);
    void startWallClockLocked();
    static std::uint64_t tickMs();

    std::mutex lock_;
    std::condition_variable changed_;
    CBufferedFrame* ring_[kSlots] = {};
    std::unique_ptr<CBufferedFrame> slots_[kSlots];
    bool inUse_[kSlots] = {};
    int write_ = 0;
    int read_ = 0;
    int valid_ = 0;
    bool ready_ = false;
    bool space_ = true;
    bool timerSignalled_ = false;
    Clock::time_point timerDue_ = Clock::time_point::max();
    bool stopped_ = false;
    std::uint64_t wallStart_ = 0;
    // Timestamp bases; a stream's time may start at 0, so "not set" is kept
    // apart from the value.
    std::uint64_t pushBase_ = 0;
    std::uint64_t pullBase_ = 0;
    bool pushBaseSet_ = false;
    bool pullBaseSet_ = false;
    int ring_size_ = 1;
    CFrameBufferConfig config_;
    bool resync_ = false;
    std::function<void(CBufferedFrame*)> direct_;
};

} // namespace mrv::pellworth
