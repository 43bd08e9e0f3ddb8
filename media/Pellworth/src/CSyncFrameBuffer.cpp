#include "mrv/pellworth/CSyncFrameBuffer.h"

#include "mrv/log/mrvlog.h"
#include "mrv/pellworth/RtpCommon.h"

#include <thread>

namespace mrv::pellworth {

namespace {
constexpr int kFreeSlotTries = 5;
constexpr auto kFreeSlotPause = std::chrono::milliseconds(100);
constexpr std::int32_t kMaxDelayMs = 5000;
} // namespace

CSyncFrameBuffer::CSyncFrameBuffer()
{
    const CFrameBufferConfig initial(0, 1, 0);
    Configure(&initial);
    std::lock_guard g(lock_);
    stopped_ = true;
}

CSyncFrameBuffer::~CSyncFrameBuffer() = default;

std::uint64_t CSyncFrameBuffer::tickMs()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    return static_cast<std::uint64_t>(ms) + 1; // 0 means "not started"
}

CBufferedFrame* CSyncFrameBuffer::GetFreeFrame()
{
    for (int attempt = 0; attempt < kFreeSlotTries; ++attempt) {
        {
            std::lock_guard g(lock_);
            for (int i = 0; i < kSlots; ++i) {
                if (inUse_[i])
                    continue;
                if (!slots_[i]) {
                    slots_[i] = std::make_unique<CBufferedFrame>();
                }
                inUse_[i] = true;
                return slots_[i].get();
            }
        }
        if (attempt + 1 < kFreeSlotTries)
            std::this_thread::sleep_for(kFreeSlotPause);
    }
    return nullptr;
}

void CSyncFrameBuffer::releaseLocked(CBufferedFrame* frame)
{
    for (int i = 0; i < kSlots; ++i) {
        if (inUse_[i] && slots_[i].get() == frame) {
            inUse_[i] = false;
            frame->Reset();
            return;
        }
    }
    log::ilog_info("ReleaseFrame not found %lX\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(frame)));
}

void CSyncFrameBuffer::ReleaseFrame(CBufferedFrame* frame)
{
    std::lock_guard g(lock_);
    releaseLocked(frame);
}

void CSyncFrameBuffer::setTimerLocked(std::chrono::microseconds after)
{
    timerDue_ = Clock::now() + after;
    timerSignalled_ = false;
    changed_.notify_all();
}

void CSyncFrameBuffer::startWallClockLocked()
{
    if (wallStart_ == 0)
        wallStart_ = tickMs();
    ready_ = true;
    changed_.notify_all();
}

void CSyncFrameBuffer::Configure(const CFrameBufferConfig* config)
{
    std::lock_guard g(lock_);
    stopped_ = false;
    // Frames still queued belong to nobody once the ring is emptied: release
    // them. A slot a parser is filling stays valid and in use.
    for (int i = 0; i < kSlots; ++i) {
        if (ring_[i]) {
            releaseLocked(ring_[i]);
            ring_[i] = nullptr;
        }
    }
    for (int i = 0; i < kSlots; ++i) {
        if (!inUse_[i])
            slots_[i].reset();
    }
    write_ = read_ = valid_ = 0;
    pushBase_ = pullBase_ = 0;
    pushBaseSet_ = pullBaseSet_ = false;
    wallStart_ = 0;
    resync_ = false;
    if (config) {
        config_.delay = config->delay;
        config_.frameCount = config->frameCount;
        config_.clockRate = config->clockRate;
    }
    if (config_.frameCount > 0) {
        ring_size_ = config_.frameCount > kSlots ? kSlots : config_.frameCount;
    } else if (config_.delay > 0) {
        ring_size_ = -1;
    } else {
        config_.frameCount = 1;
        ring_size_ = 1;
    }
    if (config_.delay > kMaxDelayMs)
        config_.delay = kMaxDelayMs;
    ready_ = false;
    space_ = true;
    timerSignalled_ = false;
    timerDue_ = Clock::time_point::max();
    changed_.notify_all();
}

void CSyncFrameBuffer::StopBuffer()
{
    std::lock_guard g(lock_);
    stopped_ = true;
    ready_ = true;
    space_ = true;
    timerSignalled_ = true;
    changed_.notify_all();
}

void CSyncFrameBuffer::SetDirectHandler(std::function<void(CBufferedFrame*)> handler)
{
    std::lock_guard g(lock_);
    direct_ = std::move(handler);
}

int CSyncFrameBuffer::PushFrame(CBufferedFrame* frame)
{
    std::unique_lock g(lock_);
    if (stopped_)
        return -1;
    if (direct_ && config_.delay <= 0) {
        // The same time base as a queued frame gets between push and pull.
        if (config_.clockRate > 0) {
            if (!pushBaseSet_) {
                pushBase_ = frame->timestamp;
                pushBaseSet_ = true;
            }
            if (!pullBaseSet_) {
                pullBase_ = pushBase_;
                pullBaseSet_ = true;
            }
            frame->timestamp -= pullBase_;
        }
        const auto handler = direct_;
        g.unlock();
        handler(frame);
        g.lock();
        releaseLocked(frame);
        return 0;
    }
    changed_.wait(g, [this] { return space_ || stopped_; });
    if (stopped_)
        return -1;
    if (resync_) {
        if (frame->type >= 0 && frame->type <= 2) {
            resync_ = false;
            log::ilog_info("Resynched\n");
        } else {
            log::ilog_info("Discarding frame\n");
            releaseLocked(frame);
            return 0;
        }
    }
    ring_[write_] = frame;
    ++valid_;
    const int n = ring_size_;
    const int threshold = n >= 4 ? n - 2 : n;
    if (config_.clockRate <= 0) {
        if (n != -1 && valid_ >= threshold)
            startWallClockLocked();
    } else {
        if (!pushBaseSet_) {
            pushBase_ = frame->timestamp;
            pushBaseSet_ = true;
            if (config_.delay > 0)
                setTimerLocked(std::chrono::milliseconds(10));
        }
        if (!pullBaseSet_) {
            pullBase_ = pushBase_;
            pullBaseSet_ = true;
        }
        if (n != -1 && valid_ >= threshold)
            startWallClockLocked();
        frame->timestamp -= pushBase_;
        if (config_.delay > 0 && n == -1) {
            const std::uint64_t collect =
                static_cast<std::uint64_t>(config_.delay) * static_cast<std::uint64_t>(config_.clockRate) / 1000;
            if (static_cast<std::uint32_t>(frame->timestamp) >= collect || valid_ == kSlots) {
                ring_size_ = valid_;
                startWallClockLocked();
            }
        }
    }
    // Without a clock a collecting ring would otherwise grow past its slots.
    if (ring_size_ == -1 && valid_ == kSlots) {
        ring_size_ = valid_;
        startWallClockLocked();
    }
    if (ring_size_ != -1 && valid_ == ring_size_)
        space_ = false;
    write_ = ring_size_ == -1 ? (write_ + 1) % kSlots : (write_ + 1) % ring_size_;
    return 0;
}

CBufferedFrame* CSyncFrameBuffer::PullFrame()
{
    std::unique_lock g(lock_);
    if (stopped_)
        return nullptr;
    const bool paced = config_.delay > 0;
    for (;;) {
        if (stopped_)
            return nullptr;
        if (paced && !timerSignalled_ && Clock::now() >= timerDue_) {
            timerSignalled_ = true;
            timerDue_ = Clock::time_point::max();
        }
        if (ready_ && (!paced || timerSignalled_))
            break;
        if (paced && timerDue_ != Clock::time_point::max())
            changed_.wait_until(g, timerDue_);
        else
            changed_.wait(g);
    }
    if (paced)
        timerSignalled_ = false; // the timer resets when a wait is satisfied
    if (stopped_ || valid_ <= 0 || ring_size_ <= 0) {
        ready_ = stopped_;
        return nullptr;
    }
    CBufferedFrame* frame = ring_[read_];
    ring_[read_] = nullptr;
    frame->timestamp += pushBase_ - pullBase_;
    read_ = (read_ + 1) % ring_size_;
    --valid_;
    if (valid_ == ring_size_ - 1) {
        space_ = true;
        changed_.notify_all();
    }
    if (paced) {
        if (valid_ == 0) {
            ready_ = false;
            setTimerLocked(std::chrono::milliseconds(10));
            wallStart_ = 0;
            pushBaseSet_ = false;
            log::ilog_info("Reset wall clock\n");
        } else {
            const std::uint64_t now = tickMs();
            const std::uint64_t due = wallStart_ + rtp::TicksToMs(ring_[read_]->timestamp, config_.clockRate);
            const std::int64_t wait = static_cast<std::int64_t>(due - now);
            if (wait < -1000) {
                ready_ = false;
                resync_ = true;
                wallStart_ = 0;
                pushBaseSet_ = false;
                for (int i = 0; i < kSlots; ++i) {
                    if (ring_[i]) {
                        releaseLocked(ring_[i]);
                        ring_[i] = nullptr;
                    }
                }
                valid_ = read_ = write_ = 0;
                space_ = true;
                setTimerLocked(std::chrono::milliseconds(1));
            } else if (wait > 0) {
                setTimerLocked(std::chrono::milliseconds(wait));
            } else {
                setTimerLocked(std::chrono::microseconds(0));
            }
        }
    } else if (valid_ == 0) {
        ready_ = false;
    }
    return frame;
}

int CSyncFrameBuffer::RingSize()
{
    std::lock_guard g(lock_);
    return ring_size_;
}

int CSyncFrameBuffer::ValidCount()
{
    std::lock_guard g(lock_);
    return valid_;
}

bool CSyncFrameBuffer::Stopped()
{
    std::lock_guard g(lock_);
    return stopped_;
}

int CSyncFrameBuffer::SlotsInUse()
{
    std::lock_guard g(lock_);
    int n = 0;
    for (bool u : inUse_)
        n += u ? 1 : 0;
    return n;
}

} // namespace mrv::pellworth
