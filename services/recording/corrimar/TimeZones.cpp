#include "TimeZones.h"

#include "recording/TimeHelpers.h"

namespace mrv::corrimar::TimeZones {

QDateTime FromUTC(const QDateTime& utc, const QTimeZone& zone)
{
    const QDateTime at = QDateTime(utc.date(), utc.time(), QTimeZone::utc()).toTimeZone(zone);
    return QDateTime(at.date(), at.time());
}

QDateTime ToUTC(const QDateTime& local, const QTimeZone& zone)
{
    const QDateTime at(local.date(), local.time(), zone);
    const QDateTime utc = at.toUTC();
    return QDateTime(utc.date(), utc.time());
}

QDateTime NowTZ() { return FromUTC(QDateTime::currentDateTimeUtc(), mrv::brennix::modTimeZones::ConfiguredZone()); }

QDate DateTZ() { return NowTZ().date(); }

std::int64_t NowTZFileTime() { return mrv::brennix::modTimeZones::NowTZFileTime(); }

QDateTime LocalToUTC(const QDateTime& local) { return ToUTC(local, mrv::brennix::modTimeZones::ConfiguredZone()); }

} // namespace mrv::corrimar::TimeZones
