#pragma once
// One period of a recording program, weekly or dated (plain data; C_Prog
// says how each is stored).
#include <QDateTime>

#include <cstdint>

namespace mrv::scheduler {

// One period: hs/he for a weekly period (hours * 256 + minutes), Ds/De for a
// dated one.
struct C_DayInterval {
    std::int16_t hs = 0;
    std::int16_t he = 0;
    QDateTime Ds;
    QDateTime De;
};

} // namespace mrv::scheduler
