#pragma once
// Shows the picture of a set time ago: every frame is stored with the time it
// reached the filter, and the newest stored frame that is due is shown.
#include "mrv/fennimore/IVideoFilter.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace mrv::fennimore {

class MRV_FIVideoDelay : public BaseVideoFilter {
public:
    // Frames kept at most, in bytes; the oldest go first beyond it, which
    // shortens the delay rather than exhausting memory.
    static constexpr std::size_t kDefaultMaxStoreBytes = std::size_t{512} << 20;

    int Initialize(const FrameHeader* header) override;
    int Transform() override;
    // int32 delay in milliseconds in the first 4 bytes; shorter blocks and
    // negative delays are refused with 1.
    int SetFilterProps(const void* props, int size) override;

    void setMaxStoreBytes(std::size_t bytes) { _maxStore = bytes; }
    // The clock in 100-nanosecond units (monotonic by default; tests set one).
    void setClock(std::function<std::int64_t()> clock) { _clock = std::move(clock); }
    std::size_t storedFrames() const { return _store.size(); }
    std::int64_t delay100ns() const { return _delay; }

private:
    struct Stored {
        std::int64_t time;
        std::vector<std::uint8_t> bytes;
    };
    std::size_t frameBytes() const;

    std::int64_t _delay = 0; // 100-nanosecond units
    std::deque<Stored> _store;
    std::size_t _storeBytes = 0;
    std::size_t _maxStore = kDefaultMaxStoreBytes;
    std::function<std::int64_t()> _clock;
};

} // namespace mrv::fennimore
