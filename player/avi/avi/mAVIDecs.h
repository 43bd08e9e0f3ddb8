#pragma once
// Four-character codes of RIFF files and the little-endian fields of the
// AVI headers.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace mrv::avi {

// The first four characters of `text` followed by four blanks, one
// Windows-1252 byte each, first character in the lowest byte: "AVI" is the
// code of "AVI ". A character with no Windows-1252 form becomes '?'.
std::uint32_t MakeFourCC(const QString& text);
// The four characters of a code, as they stand in a file.
QString FourCCText(std::uint32_t code);

// Appends little-endian fields to a record.
inline void putU16(QByteArray& out, std::uint32_t v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}
inline void putU32(QByteArray& out, std::uint32_t v)
{
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}
inline std::uint32_t getU32(const QByteArray& in, qsizetype at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(in.constData() + at);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
inline std::uint32_t getU16(const QByteArray& in, qsizetype at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(in.constData() + at);
    return b[0] | (b[1] << 8);
}

} // namespace mrv::avi
