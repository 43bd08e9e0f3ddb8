#pragma once
// The payload scrambler of the remote command channel (and of the SMS
// requests): adds a pseudo-random byte stream to the data and appends the
// 16-bit seed that restarts it. The seed is taken from the CRC-32 of the
// data, so equal payloads scramble equally; this hides texts from a casual
// look on the wire and is no protection against anyone who has this code.
//
// Every program that scrambles or unscrambles these payloads must use the
// same generator (modulus, multiplier, addend below).
#include <QByteArray>

#include <cstdint>

namespace mrv::brennix::modCodec {

// Linear congruential generator: state = (A * state + C) mod M. M is a
// power of two not above 32768, so that every state fits the seed field as a
// non-negative 16-bit number; A = 1 mod 4 and C odd give the full period.
inline constexpr std::int32_t kModulus = 32768;
inline constexpr std::int32_t kMultiplier = 21085;
inline constexpr std::int32_t kAddend = 13849;

// n bytes -> n + 2 bytes: the scrambled bytes, then the seed (little-endian).
QByteArray Encode(const QByteArray& data);
// n >= 2 bytes -> n - 2 bytes. Fewer than 2 bytes give an empty array and
// *ok false.
QByteArray Decode(const QByteArray& data, bool* ok = nullptr);

// CRC-32 (polynomial 0x04C11DB7, start 0, no reflection, no final XOR) of
// the bytes; 0 for no bytes.
std::int32_t Crc32(const QByteArray& data);

} // namespace mrv::brennix::modCodec
