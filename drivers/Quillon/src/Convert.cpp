#include "Quillon/Convert.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace mrv::quillon {
namespace {

double roundHalfEven(double value)
{
    if (!std::isfinite(value))
        throw DriverError("number out of range");
    // nearbyint follows the current rounding mode, which is round-to-nearest-even
    // unless someone changed it; do not depend on that.
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1.0;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

template <typename T> T toWidth(double value)
{
    const double r = roundHalfEven(value);
    if (r < static_cast<double>(std::numeric_limits<T>::min())
        || r > static_cast<double>(std::numeric_limits<T>::max()))
        throw DriverError("number out of range");
    return static_cast<T>(r);
}

} // namespace

double parseNumber(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    const int n = t.size();
    auto digits = [&] {
        int start = i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128)
            ++i;
        return i - start;
    };
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    int whole = digits();
    int fraction = 0;
    if (i < n && t[i] == u'.') {
        ++i;
        fraction = digits();
    }
    if (whole + fraction == 0)
        throw DriverError("not a number");
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        if (digits() == 0)
            throw DriverError("not a number");
    }
    if (i != n)
        throw DriverError("not a number");
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw DriverError("not a number");
    return v;
}

std::uint8_t toByte(double value) { return toWidth<std::uint8_t>(value); }
std::int16_t toInteger(double value) { return toWidth<std::int16_t>(value); }
std::int32_t toLong(double value) { return toWidth<std::int32_t>(value); }

std::int16_t checkedInteger(long long value)
{
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        throw DriverError("16-bit overflow");
    return static_cast<std::int16_t>(value);
}

} // namespace mrv::quillon
