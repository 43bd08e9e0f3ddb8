#pragma once
// The MPEG-2 camera byte stream over HTTP: start-code units become pictures.
#include "mrv/pellworth/SonyByteStreamPellworth.h"

namespace mrv::pellworth {

class SonyMPEG2Pellworth : public SonyByteStreamPellworth {
public:
    ~SonyMPEG2Pellworth() override { mt_destroy(); }
    int GetSampleFormat() override { return 6; }

protected:
    void OnUnit(const std::uint8_t* unit, int length, int ts) override;
    void SetUnitMarkers() override;
};

} // namespace mrv::pellworth
