#pragma once
// The privileges of one user on one camera or device (a row of objpriv).
#include <QString>

#include <cstdint>

namespace mrv::brennix {

struct c_UserPriv {
    QString usr;             // usr: root or a user of table sc
    std::int32_t priv = 0;   // priv: privilege bits
};

} // namespace mrv::brennix
