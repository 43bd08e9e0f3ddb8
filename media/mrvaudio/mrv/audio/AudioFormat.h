#pragma once
// The audio library's PCM description and the stream client's audio codec
// numbers, as the parser reports them and the decoder takes them.
#include <cstdint>

namespace mrv::audio {

// PCM description: sample rate, channels, bits per sample.
struct AUDIOINFO {
    std::int32_t sampleRate = 8000;
    std::int32_t channels = 1;
    std::int32_t bitsPerSample = 16;
};

// Audio format codes: the stream client's audio codec numbers (0 G.711
// mu-law, 1-4 G.726 at 32/24/16/40 kbit/s, 5 G.711 A-law, 7 AAC, 33 PCM);
// bit 28 marks G.726 with the low bits first.
enum : int { kG711U = 0, kG726_32 = 1, kG726_24 = 2, kG726_16 = 3, kG726_40 = 4, kG711A = 5, kAAC = 7, kPCM = 33 };
constexpr int kLittleEndianG726 = 0x10000000;

} // namespace mrv::audio
