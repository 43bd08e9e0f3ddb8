#pragma once
// One output activation of a camera or an I/O device (a row of refactvs).
#include <QString>

#include <cstdint>

namespace mrv::brennix {

struct C_Actvs {
    QString Nm;              // nm
    std::int32_t actv = 0;   // actv: the value sent to the device
};

} // namespace mrv::brennix
