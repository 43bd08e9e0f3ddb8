#pragma once
// Texts <-> byte arrays of one ANSI (Windows-1252) byte per character, as
// texts travel on the remote command channel and in the suite's files.
#include <QVariant>

#include <cstdint>

namespace mrv::brennix::modMRVStrConv {

inline constexpr std::int16_t vbFromUnicode = 128;
inline constexpr std::int16_t vbUnicode = 64;

// 128: a text of n characters -> a byte array of n bytes; 64: a byte array
// of m bytes -> a text of m characters (zero bytes stay zero characters).
// An empty input, another code or a value of the wrong kind give the empty
// text.
QVariant ConvertString(const QVariant& value, std::int16_t conversion);

} // namespace mrv::brennix::modMRVStrConv
