#pragma once
// G.711 companding. The linear side is 16-bit PCM; the codec itself works on
// 14-bit (mu-law) and 13-bit (A-law) values, so the low bits of a sample are
// dropped before the segment search. Magnitudes are symmetric about zero, as
// in the standard's tables.
#include <cstddef>
#include <cstdint>

namespace mrv::sonnickode {

std::uint8_t LinearToMuLaw(std::int16_t sample);
std::int16_t MuLawToLinear(std::uint8_t code);
std::uint8_t LinearToALaw(std::int16_t sample);
std::int16_t ALawToLinear(std::uint8_t code);

// Whole buffers: `count` samples in, `count` codes out (and back).
void EncodeMuLaw(const std::int16_t* in, std::size_t count, std::uint8_t* out);
void DecodeMuLaw(const std::uint8_t* in, std::size_t count, std::int16_t* out);
void EncodeALaw(const std::int16_t* in, std::size_t count, std::uint8_t* out);
void DecodeALaw(const std::uint8_t* in, std::size_t count, std::int16_t* out);

} // namespace mrv::sonnickode
