#pragma once
// Conversions of database and caller values into the fixed-width fields of
// the record items. A value that does not fit raises ComError 6 ("Overflow"),
// a Null raises 94, a text that is not a number raises 13, so a loader that
// converts a column into a field learns that the value is out of range.
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace mrv::brennix {

// Numbers and numeric texts; real numbers round half to even.
std::int16_t CInt(const QVariant& value);
std::int32_t CLng(const QVariant& value);
std::uint8_t CByte(const QVariant& value);
float CSng(const QVariant& value);
double CDbl(const QVariant& value);
// Whether the value is a number or a text that reads as one.
bool IsNumeric(const QVariant& value);

// A number kept in a row, a file or a setting: "." as the decimal separator
// whatever the locale of the program writing it, up to `digits` significant
// digits, no grouping, so that every other program reads it the same.
QString StoredNumberText(double value, int digits = 15);
// A kept number read back. "." and "," are both taken as the decimal
// separator, so texts written under a comma locale by earlier programs keep
// their values; an exponent may follow. Grouping, a second separator, an
// infinity or anything else that is no number gives nullopt.
std::optional<double> ReadStoredNumber(const QString& text);

} // namespace mrv::brennix
