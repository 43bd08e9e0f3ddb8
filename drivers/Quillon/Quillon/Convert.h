#pragma once
// Number rules shared by every driver: texts read as numbers, whole numbers
// rounded half to even, and values that do not fit their width are errors.
// A driver member that meets such an error throws DriverError; the front
// classes turn it into an empty result.
#include <cstdint>
#include <stdexcept>

#include <QString>

namespace mrv::quillon {

class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a decimal number (optional sign, digits, optional fraction and
// exponent, surrounding blanks allowed). Throws when the text is no number.
double parseNumber(const QString& text);

// Rounds half to even and checks the range of the target width.
std::uint8_t toByte(double value);
std::int16_t toInteger(double value);
std::int32_t toLong(double value);

// Whole-number helpers on texts: parseNumber then the width check.
inline std::uint8_t textToByte(const QString& text) { return toByte(parseNumber(text)); }
inline std::int16_t textToInteger(const QString& text) { return toInteger(parseNumber(text)); }

// 16-bit arithmetic that fails on overflow instead of wrapping.
std::int16_t checkedInteger(long long value);

inline QString dec(long long value) { return QString::number(value); }

} // namespace mrv::quillon
