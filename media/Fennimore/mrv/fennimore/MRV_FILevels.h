#pragma once
// Black point, white point and gamma through one lookup table, applied to
// every byte of packed 24-bit pixels and to luma of YUY2 and YV12.
#include "mrv/fennimore/IVideoFilter.h"

namespace mrv::fennimore {

#pragma pack(push, 1)
struct LevelsProps {
    std::int16_t black;
    std::int16_t white;
    double gamma;
    std::uint8_t reserved[4];
};
#pragma pack(pop)
static_assert(sizeof(LevelsProps) == 16);

class MRV_FILevels : public BaseVideoFilter {
public:
    MRV_FILevels();
    int Initialize(const FrameHeader* header) override;
    int Transform() override;
    // At least 16 bytes (LevelsProps). Refused with 1, keeping the table, when
    // shorter or when 0 <= black <= 255, 1 <= white <= 256 and a finite
    // gamma > 0 do not hold.
    int SetFilterProps(const void* props, int size) override;

    int table(int i) const { return _table[i]; }

private:
    // Identity until the first props, so that an unset filter changes nothing.
    int _table[256];
};

} // namespace mrv::fennimore
