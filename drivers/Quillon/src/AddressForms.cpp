#include "Quillon/AddressForms.h"

namespace mrv::quillon {

std::optional<QString> driverAddress(const QString& t)
{
    auto unwrap = [&t](qsizetype prefix) -> std::optional<QString> {
        const qsizetype len = t.size() - prefix - 1;
        if (len < 0)
            return std::nullopt;
        return t.mid(prefix, len);
    };
    if (t.left(4).toUpper() == "O3C(")
        return unwrap(4);
    if (t.left(5).toUpper() == "MRVP(")
        return unwrap(5);
    return t;
}

} // namespace mrv::quillon
