#pragma once
// The H.263 camera byte stream over HTTP: pictures between "jpeg\r\n\r\n"
// and "--myboundary", typed from the picture header.
#include "mrv/pellworth/SonyByteStreamPellworth.h"

namespace mrv::pellworth {

class SonyH263Pellworth : public SonyByteStreamPellworth {
public:
    ~SonyH263Pellworth() override { mt_destroy(); }
    int GetSampleFormat() override { return 2; }
    // 1 intra, 2 inter, from the picture header bytes.
    static int PictureType(const std::uint8_t* unit, int length);

protected:
    void OnUnit(const std::uint8_t* unit, int length, int ts) override;
    void SetUnitMarkers() override;
};

} // namespace mrv::pellworth
