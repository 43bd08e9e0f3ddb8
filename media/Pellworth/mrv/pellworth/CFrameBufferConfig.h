#pragma once
#include <cstdint>

namespace mrv::pellworth {

// How the paced frame buffer holds frames back.
class CFrameBufferConfig {
public:
    CFrameBufferConfig() = default;
    CFrameBufferConfig(std::int32_t delayMs, std::int32_t frames, std::int32_t clock)
        : delay(delayMs), frameCount(frames), clockRate(clock)
    {
    }
    virtual ~CFrameBufferConfig() = default;

    std::int32_t delay = 0;      // ms to collect before delivery; > 0 paces by timestamps
    std::int32_t frameCount = 0; // ring size; 0 with a delay: the delay decides
    std::int32_t clockRate = 0;  // timestamp ticks per second; <= 0: no usable time
};

} // namespace mrv::pellworth
