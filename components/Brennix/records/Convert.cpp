/*
 * Turns database and caller values into fixed-width numbers, and writes and reads stored number
 * texts independently of the locale. toNumber brings a value to a double; the integer conversions
 * and CSng add a range check on top and raise ComError on failure. ReadStoredNumber stands apart:
 * it takes one strict text form and answers nullopt instead of raising.
 */
#include "records/Convert.h"

#include "mrv/platform/ComError.h"

#include <QLocale>

#include <cmath>
#include <limits>

using mrv::platform::ComError;

namespace mrv::brennix {
namespace {

bool toNumber(const QVariant& value, double& out)
{
    if (!value.isValid()) {
        out = 0; // Empty converts to 0
        return true;
    }
    // An invalid QVariant must be handled first: isNull() is true for it as well, so it would
    // raise 94 here instead of giving 0.
    if (value.isNull())
        throw ComError(94, "Invalid use of Null");
    switch (value.typeId()) {
    case QMetaType::QString: {
        bool ok = false;
        const QString text = value.toString().trimmed();
        out = text.toDouble(&ok);
        if (!ok)
            out = QLocale::system().toDouble(text, &ok);
        return ok;
    }
    case QMetaType::Bool:
        out = value.toBool() ? -1 : 0;
        return true;
    default: {
        bool ok = false;
        out = value.toDouble(&ok);
        return ok;
    }
    }
}

template <typename Int>
Int toInteger(const QVariant& value)
{
    double d = 0;
    if (!toNumber(value, d))
        throw ComError(13, "Type mismatch");
    const double rounded = std::nearbyint(d); // half to even in the default rounding mode
    // The range is tested after rounding: CInt turns 32767.4 into 32767, but 32767.5 rounds to
    // 32768 and raises 6. Casting an out-of-range double would be undefined behaviour.
    if (!std::isfinite(rounded) || rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<Int>::max()))
        throw ComError(6, "Overflow");
    return static_cast<Int>(rounded);
}

} // namespace

std::int16_t CInt(const QVariant& value) { return toInteger<std::int16_t>(value); }
std::int32_t CLng(const QVariant& value) { return toInteger<std::int32_t>(value); }
std::uint8_t CByte(const QVariant& value) { return toInteger<std::uint8_t>(value); }

double CDbl(const QVariant& value)
{
    double d = 0;
    if (!toNumber(value, d))
        throw ComError(13, "Type mismatch");
    return d;
}

float CSng(const QVariant& value)
{
    const double d = CDbl(value);
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        throw ComError(6, "Overflow");
    return static_cast<float>(d);
}

bool IsNumeric(const QVariant& value)
{
    if (!value.isValid())
        return true;
    if (value.isNull())
        return false;
    try {
        double d = 0;
        return toNumber(value, d);
    } catch (const ComError&) {
        return false;
    }
}

QString StoredNumberText(double value, int digits) { return QString::number(value, 'g', digits); }

std::optional<double> ReadStoredNumber(const QString& text)
{
    QString t = text.trimmed();
    // Both separators become "." below, so only one may occur: "1,5" gives 1.5, "1,234" gives
    // 1.234 and "1,234.5" gives nullopt.
    if (t.count(QLatin1Char('.')) + t.count(QLatin1Char(',')) > 1)
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double d = c.toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace mrv::brennix
