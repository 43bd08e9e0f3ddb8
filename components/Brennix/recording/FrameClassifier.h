#pragma once
// Frame types of compressed frames and the decoding of the camera control's
// 16-bit audio format code.
#include <cstdint>
#include <span>

namespace mrv::brennix {

enum FrameType : std::int32_t {
    FT_JPEG = 4,
    FT_CONFIG_KEY = 200, // key frame that carries the stream configuration
    FT_KEY = 201,
    FT_PREDICTED = 202,
    FT_B = 203,
    FT_S = 204,
    FT_UNKNOWN = -1,
    FT_NO_FORMAT = 0,
};

// Offset of the first match of `pattern` at or after `start`, -1 when none.
std::int32_t findPattern(std::span<const std::uint8_t> haystack, std::span<const std::uint8_t> pattern,
                         std::int32_t start);

// Frame type of `frame` for the video format (0 JPEG ... 5 H.265).
std::int32_t classifyFrame(std::span<const std::uint8_t> frame, int videoFormat);

// Audio format code (low 16 bits of AudioFormat).
std::int32_t audioSampleRate(std::int32_t audioFormat);
double audioBytesPerChannelSample(std::int32_t audioFormat);
std::int32_t audioChannels(std::int32_t audioFormat);
// Bytes per sample of all channels (0 for an unknown codec).
inline double audioBytesPerSample(std::int32_t audioFormat)
{
    return audioBytesPerChannelSample(audioFormat) * audioChannels(audioFormat);
}

} // namespace mrv::brennix
