#include "database/DateValue.h"

#include <cmath>

namespace mrv::brennix {
namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

double toDayNumber(const QDateTime& wallClock)
{
    const double days = static_cast<double>(kEpoch.daysTo(wallClock.date()));
    const double ms = static_cast<double>(wallClock.time().msecsSinceStartOfDay());
    return days + ms / kMsPerDay;
}

QDateTime fromDayNumber(double days)
{
    // A day number no date can hold (damaged bytes, NaN) is no date.
    if (!(std::fabs(days) < 1e15))
        return {};
    const double whole = std::floor(days);
    const auto ms = static_cast<qint64>(std::llround((days - whole) * kMsPerDay));
    QDateTime result(kEpoch.addDays(static_cast<qint64>(whole)), QTime(0, 0));
    return result.addMSecs(ms);
}

} // namespace mrv::brennix
