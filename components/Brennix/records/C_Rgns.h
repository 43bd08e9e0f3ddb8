#pragma once
// One rectangle of a camera (a row of refrgns), in the units of the caller's
// motion-detection grid.
#include <cstdint>

namespace mrv::brennix {

struct C_Rgns {
    std::int16_t Left = 0;   // l
    std::int16_t Top = 0;    // t
    std::int16_t Width = 0;  // w
    std::int16_t Height = 0; // h
};

} // namespace mrv::brennix
