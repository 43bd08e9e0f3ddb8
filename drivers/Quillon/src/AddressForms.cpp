#include "Quillon/AddressForms.h"

namespace mrv::quillon {

QString driverAddress(const QString& t)
{
    qsizetype prefix = 0;
    if (t.left(4).toUpper() == "O3C(")
        prefix = 4;
    else if (t.left(5).toUpper() == "MRVP(")
        prefix = 5;
    else
        return t;
    QString inner = t.mid(prefix);
    if (inner.endsWith(u')'))
        inner.chop(1);
    return inner;
}

} // namespace mrv::quillon
