#pragma once
// The address forms the front classes accept: "O3C(address)" and
// "MRVP(address)" wrap an address that the drivers get unwrapped.
#include <QString>

namespace mrv::quillon {

// The address a driver gets for the text t: without a leading "O3C(" or
// "MRVP(" (matched without regard to case) and without the ")" that closes
// it. Only a closing ")" is taken off: a truncated "O3C(192.0.2.7" keeps its
// last digit, and a bare prefix gives an empty address (never the previous
// camera's).
QString driverAddress(const QString& t);

// Whether t begins with prefix, case significant.
inline bool hasForm(const QString& t, const char* prefix) { return t.startsWith(QLatin1String(prefix)); }

} // namespace mrv::quillon
