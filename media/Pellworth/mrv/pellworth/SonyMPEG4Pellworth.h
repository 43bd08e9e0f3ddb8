#pragma once
// The MPEG-4 camera byte stream over HTTP: start-code units become VOPs
// (with the stream headers before the first).
#include "mrv/pellworth/SonyByteStreamPellworth.h"

namespace mrv::pellworth {

class SonyMPEG4Pellworth : public SonyByteStreamPellworth {
public:
    ~SonyMPEG4Pellworth() override { mt_destroy(); }
    int GetSampleFormat() override { return 1; }

protected:
    void OnUnit(const std::uint8_t* unit, int length, int ts) override;
    void SetUnitMarkers() override;
};

} // namespace mrv::pellworth
