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

// Audio word of a recording (low 16 bits of AudioFormat): the low byte is the
// codec (0 G.711 mu-law, 1-4 G.726 at 32/24/40/16 kbit/s, 5 linear PCM,
// 6 G.711 A-law), bit 8 puts the first G.726 code word in the high bits,
// and for PCM bits 9-10, 11-12 and 13-15 give bytes, channels and rate.
constexpr std::int32_t kAudioWordALaw = 6;
// The word a recording keeps for audio in the camera control's stream
// format (0 mu-law, 1-4 G.726 at 32/24/16/40 kbit/s, 5 A-law, or a PCM
// word). The two numberings disagree on 3, 4 and a bare 5, so every writer
// stores the word and every reader decodes by it. -1 (no audio) stays.
std::int16_t audioWordOfStreamFormat(std::int16_t streamFormat);
std::int32_t audioSampleRate(std::int32_t audioFormat);
double audioBytesPerChannelSample(std::int32_t audioFormat);
std::int32_t audioChannels(std::int32_t audioFormat);
// Bytes per sample of all channels (0 for an unknown codec).
inline double audioBytesPerSample(std::int32_t audioFormat)
{
    return audioBytesPerChannelSample(audioFormat) * audioChannels(audioFormat);
}

} // namespace mrv::brennix
