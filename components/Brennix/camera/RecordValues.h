#pragma once
// Small conversions the record classes share when they read columns and
// write values.
#include "database/Variant.h"
#include "records/Convert.h"

#include "mrv/platform/ComError.h"

#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <optional>

namespace mrv::brennix {

// The text of a column: "" for Null or Empty.
inline QString cellText(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// The column converted with `convert` when it is a number, else `fallback`.
// A number that does not fit raises (ComError 6), as a load expects.
template <typename T, typename F>
T numericOr(const QVariant& v, T fallback, F convert)
{
    if (!v.isValid() || isNullVariant(v) || !IsNumeric(v))
        return fallback;
    return convert(v);
}

// A column converted without a numeric test. Rows written by other programs
// or by hand may leave it Null, which reads as the column's default; any
// other value converts as `convert` does, and raises as it does.
template <typename T, typename F>
T nullAsDefault(const QVariant& v, T columnDefault, F convert)
{
    return !v.isValid() || isNullVariant(v) ? columnDefault : static_cast<T>(convert(v));
}

// What a Null in the columns of camera and stream settings reads as.
namespace column_default {
constexpr std::uint16_t kHttpPort = 80;   // ref.port, as the recording service reads it too
constexpr std::int32_t kRtspPort = 554;   // ref.rtspport
constexpr std::uint8_t kCompression = 50; // comp, in ref (older generations) and cxprofiles
} // namespace column_default

inline QString trimRight(QString text)
{
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

// A number of the image-processing text; ComError 13 when the text is no
// number. Written with "." and read with "." or "," (see ReadStoredNumber).
inline double storedNumber(const QString& text)
{
    const std::optional<double> d = ReadStoredNumber(text);
    if (!d)
        throw mrv::platform::ComError(13, "Type mismatch");
    return *d;
}

// A text value of a statement: Null when empty.
inline QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? nullVariant() : QVariant(text);
}

// A port as the 16-bit signed column keeps it: 65535 is -1.
inline int portColumn(std::int32_t port)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(port & 0xFFFF));
}

// A port read from a port column. The columns keep a port above 32767 in its
// 16-bit signed form (40000 as -25536), while rows written by other tools may
// hold the plain number: both load. Anything that is no whole number from
// -32768 to 65535 raises ComError 6, so the load fails instead of guessing.
inline std::uint16_t portFromColumn(const QVariant& value)
{
    if (!value.isValid() || isNullVariant(value) || value.typeId() == QMetaType::Bool || !IsNumeric(value))
        throw mrv::platform::ComError(6, "Overflow");
    const double d = CDbl(value);
    if (!std::isfinite(d) || d != std::floor(d) || d < -32768.0 || d > 65535.0)
        throw mrv::platform::ComError(6, "Overflow");
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(d) & 0xFFFF);
}

} // namespace mrv::brennix
