#pragma once
// The address forms the front classes accept: "O3C(address)" and
// "MRVP(address)" wrap an address that the drivers get unwrapped.
#include <optional>

#include <QString>

namespace mrv::quillon {

// The address a driver gets for the text t: without a leading "O3C(" or
// "MRVP(" (matched without regard to case) and without t's last character.
// None when t is exactly the bare prefix: the driver then keeps its address.
std::optional<QString> driverAddress(const QString& t);

// Whether t begins with prefix, case significant.
inline bool hasForm(const QString& t, const char* prefix) { return t.startsWith(QLatin1String(prefix)); }

} // namespace mrv::quillon
