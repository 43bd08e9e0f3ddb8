#pragma once
// Audio level detection (filter id 20), a filter of the audio filter chain:
// measures each block's level and reports it. Props (all optional,
// little-endian): int32 threshold in thousandths of full scale (0 = report
// every block; otherwise a block is reported only when its level crosses the
// threshold either way), int32 minimum report interval in milliseconds of
// audio (0 = no limit). Metadata payload (8 bytes): int32 RMS level and int32
// peak level, both in thousandths of full scale (0 ... 1000).
#include "mrv/varnock/IAudioFilter.h"

#include <cstdint>

namespace mrv::varnock {

class MRV_FIAudioLevelDetection : public IAudioFilter {
public:
    static constexpr int kFilterId = 20;

    int Initialize(const AUDIOINFO& pcm) override;
    int Transform(std::uint8_t* pcm, int length) override;
    int SetFilterProps(const void* props, int length) override;

    int threshold() const { return threshold_; }
    int lastRms() const { return lastRms_; }

private:
    AUDIOINFO info_{};
    int threshold_ = 0;
    int intervalMs_ = 0;
    std::int64_t sinceReportMs_ = -1; // -1: nothing reported yet
    bool above_ = false;
    int lastRms_ = 0;
};

} // namespace mrv::varnock
