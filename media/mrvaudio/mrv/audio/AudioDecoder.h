#pragma once
// Decoding of a camera's audio blocks (G.711, G.726, AAC, PCM) to 16-bit PCM.
#include <cstdint>

namespace mrv::audio {

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // 0 decoded (PCM of this block in PCM()/PCMSize()), other values: none.
    virtual int Decode(const void* data, int length) = 0;
    virtual const std::uint8_t* PCM() const = 0;
    virtual const int* PCMSize() const = 0;
};
// Null for an unknown format.
AudioDecoder* CreateAudioDecoder(int format);
void DeleteAudioDecoder(AudioDecoder* decoder);

} // namespace mrv::audio
