#include "mrv/pellworth/SonyH263Pellworth.h"

namespace mrv::pellworth {

void SonyH263Pellworth::SetUnitMarkers()
{
    SetMarkers(std::string("jpeg\r\n\r\n", 8), "--myboundary", false, false);
}

int SonyH263Pellworth::PictureType(const std::uint8_t* u, int n)
{
    if (n < 8)
        return 2;
    if ((u[3] & 0x1C) == 0x1C) {
        const int v = ((u[4] & 3) * 2) + (u[5] >> 7);
        if (v == 1)
            return (u[7] & 0x1C) ? 2 : 1;
        return (u[5] & 0x70) ? 2 : 1;
    }
    return (u[4] & 2) ? 2 : 1;
}

void SonyH263Pellworth::OnUnit(const std::uint8_t* unit, int length, int ts)
{
    aggregate_.assign(unit, unit + length);
    current_type_ = PictureType(unit, length);
    Deliver(ts);
}

} // namespace mrv::pellworth
