#pragma once
// The suite's reversible scrambling of short texts (module Security). Every
// program that reads or writes values scrambled this way uses the same six
// tables, so a value written by one is understood by all the others.
//
// Login passwords are not kept this way: see PasswordHash.h.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace mrv::brennix::Security {

// Scrambles (direction 0) or unscrambles (any other direction) `input`,
// appending the result to `output`; selector 0 to 5 chooses a table, 255
// stands for 0. Returns "0", or "-1" when a character has no single-byte
// code (the output then holds the blocks finished before it).
QString ScrambleText(const QString& input, QString& output, int direction, std::uint8_t selector);

// The same on bytes: the input is padded with NULs to a multiple of 3.
QByteArray scrambleBytes(const QByteArray& input, bool decode, std::uint8_t selector);
// With an explicit table (the bit layout, checked with the identity table).
QByteArray scrambleBytesWith(const QByteArray& input, const std::array<std::uint8_t, 8>& table);

} // namespace mrv::brennix::Security
