#pragma once
// The H.264 camera byte stream over HTTP: NAL units become access units;
// parameter sets and SEI travel with the next slice.
#include "mrv/pellworth/SonyByteStreamPellworth.h"

namespace mrv::pellworth {

class SonyH264BSPellworth : public SonyByteStreamPellworth {
public:
    static constexpr int kMaxAccessUnit = 2097152;
    ~SonyH264BSPellworth() override { mt_destroy(); }
    int GetSampleFormat() override { return 3; }

protected:
    void OnUnit(const std::uint8_t* unit, int length, int ts) override;
    void SetUnitMarkers() override;

private:
    bool started_ = false;
};

} // namespace mrv::pellworth
