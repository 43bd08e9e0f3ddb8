#pragma once
// One PTZ preset of a camera (a row of refpos).
#include <QString>

#include <cstdint>

namespace mrv::brennix {

struct C_Positions {
    QString Nm;            // nm
    std::int32_t X = 0;    // x: pan
    std::int32_t y = 0;    // y: tilt
    std::int32_t z = 0;    // z: zoom
    bool vr = false;       // vr ("1" true, "0" false)
    std::int16_t nPos = 0; // preset number, for the callers only
    QString nKey;          // preset key, for the callers only
};

} // namespace mrv::brennix
