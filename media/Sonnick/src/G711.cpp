#include "mrv/sonnickode/G711.h"

namespace mrv::sonnickode {
namespace {

// Upper ends of the eight segments (14-bit mu-law magnitudes after the bias,
// 13-bit A-law magnitudes).
constexpr std::int32_t kMuSegmentEnd[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
constexpr std::int32_t kASegmentEnd[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
constexpr std::int32_t kMuBias = 0x21; // 0x84 on the 16-bit scale
constexpr std::int32_t kMuClip = 8159;

int segmentOf(std::int32_t value, const std::int32_t (&ends)[8])
{
    for (int i = 0; i < 8; ++i)
        if (value <= ends[i])
            return i;
    return 8;
}

} // namespace

std::uint8_t LinearToMuLaw(std::int16_t sample)
{
    // Arithmetic shift: 16-bit PCM down to the codec's 14 bits.
    std::int32_t value = static_cast<std::int32_t>(sample) >> 2;
    std::uint8_t mask = 0xFF;
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    }
    if (value > kMuClip)
        value = kMuClip;
    value += kMuBias;
    const int seg = segmentOf(value, kMuSegmentEnd);
    if (seg >= 8)
        return static_cast<std::uint8_t>(0x7F ^ mask);
    const auto code = static_cast<std::uint8_t>((seg << 4) | ((value >> (seg + 1)) & 0x0F));
    return static_cast<std::uint8_t>(code ^ mask);
}

std::int16_t MuLawToLinear(std::uint8_t code)
{
    const std::uint8_t u = static_cast<std::uint8_t>(~code);
    std::int32_t t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<std::int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

std::uint8_t LinearToALaw(std::int16_t sample)
{
    // Arithmetic shift: 16-bit PCM down to the codec's 13 bits; negative
    // values take the magnitude -value - 1 so that both signs are symmetric.
    std::int32_t value = static_cast<std::int32_t>(sample) >> 3;
    std::uint8_t mask = 0xD5;
    if (value < 0) {
        mask = 0x55;
        value = -value - 1;
    }
    const int seg = segmentOf(value, kASegmentEnd);
    if (seg >= 8)
        return static_cast<std::uint8_t>(0x7F ^ mask);
    std::uint8_t code = static_cast<std::uint8_t>(seg << 4);
    code |= static_cast<std::uint8_t>((seg < 2 ? (value >> 1) : (value >> seg)) & 0x0F);
    return static_cast<std::uint8_t>(code ^ mask);
}

std::int16_t ALawToLinear(std::uint8_t code)
{
    const std::uint8_t a = code ^ 0x55;
    std::int32_t t = (a & 0x0F) << 4;
    const int seg = (a & 0x70) >> 4;
    if (seg == 0)
        t += 8;
    else if (seg == 1)
        t += 0x108;
    else
        t = (t + 0x108) << (seg - 1);
    return static_cast<std::int16_t>((a & 0x80) ? t : -t);
}

void EncodeMuLaw(const std::int16_t* in, std::size_t count, std::uint8_t* out)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = LinearToMuLaw(in[i]);
}

void DecodeMuLaw(const std::uint8_t* in, std::size_t count, std::int16_t* out)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = MuLawToLinear(in[i]);
}

void EncodeALaw(const std::int16_t* in, std::size_t count, std::uint8_t* out)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = LinearToALaw(in[i]);
}

void DecodeALaw(const std::uint8_t* in, std::size_t count, std::int16_t* out)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = ALawToLinear(in[i]);
}

} // namespace mrv::sonnickode
