#pragma once
// Histogram equalisation with a strength (0 = unchanged, 0.5 = full
// equalisation, 1 = equalisation applied twice). Packed 24-bit pictures get
// one table per byte of the pixel, the first byte the mean of the three;
// YUY2 and YV12 pictures are equalised on luma only.
#include "mrv/fennimore/IVideoFilter.h"

namespace mrv::fennimore {

class MRV_FIEqualizer : public BaseVideoFilter {
public:
    int Initialize(const FrameHeader* header) override;
    int Transform() override;
    // A double strength in the first 8 bytes; shorter blocks mean 0.5.
    int SetFilterProps(const void* props, int size) override;

    double strength() const { return _strength; }

private:
    void buildTables(int channels);

    std::uint32_t _hist[3][256] = {};
    int _table[3][256] = {};
    double _k = 0.0;
    double _strength = 0.5;
};

} // namespace mrv::fennimore
