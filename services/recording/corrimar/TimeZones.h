#pragma once
// The service's clock: every "now" and "today" it writes is the wall-clock
// time of the suite's configured time zone (the system's when none is set).
// Conversions go through the zone's rules at the instant itself, so whether
// daylight time applies is decided on the local time of the zone, never on
// the UTC value read as if it were local.
#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <cstdint>

namespace mrv::corrimar::TimeZones {

// Now and today in the configured zone, as a plain date-time of that zone.
QDateTime NowTZ();
QDate DateTZ();
// Now in the configured zone as FILETIME (100 ns ticks since 1601), ms kept.
std::int64_t NowTZFileTime();
// A UTC instant as the plain date-time of `zone`, and back.
QDateTime FromUTC(const QDateTime& utc, const QTimeZone& zone);
QDateTime ToUTC(const QDateTime& local, const QTimeZone& zone);
// A local date-time of the configured zone as UTC.
QDateTime LocalToUTC(const QDateTime& local);

} // namespace mrv::corrimar::TimeZones
