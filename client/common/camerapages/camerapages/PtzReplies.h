#pragma once
// What the positions page reads out of camera replies: a camera's current
// pan, tilt and zoom by make, and the hexadecimal fields some makes answer
// in. Pure functions over the reply text, so that every make's rule is
// tested without a camera. Numbers are read in the C locale: a camera's
// "12.5" is twelve and a half on every operator's machine.
#include <QString>

#include <cstdint>
#include <optional>

namespace mrv::client::ptz {

// One to seven hexadecimal digits (either case); any other character, an
// empty text or eight or more digits give 0.
std::int32_t HexToDec(const QString& text);
// As HexToDec, and 0 above 32767.
std::int16_t HexToInt(const QString& text);

struct Position {
    std::int32_t x = 0, y = 0, z = 0;
    bool operator==(const Position&) const = default;
};

// The position of a make's reply, read in the dialect its row of the camera
// makes names (brand key compared exactly; the model's
// HTTP API version; the camera's channel on its device). Nothing when the
// reply lacks one of the three values, or a value is a number that does
// not fit 32 bits; a value that is there but no number reads as 0.
std::optional<Position> ReadPosition(const QString& brand, int apiVersion, int num, const QString& reply);

// Nearest whole number of a decimal text (halves to even); nothing for a
// text that is no number or beyond 32 bits.
std::optional<std::int32_t> WholeNumber(const QString& text);

} // namespace mrv::client::ptz
