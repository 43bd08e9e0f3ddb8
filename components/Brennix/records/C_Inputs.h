#pragma once
// One virtual input of an I/O device (a row of vzembin).
#include <QString>

#include <cstdint>

namespace mrv::brennix {

struct C_Inputs {
    QString Nm;              // name
    std::int32_t innum = 0;  // innum
};

} // namespace mrv::brennix
