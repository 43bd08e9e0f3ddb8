#pragma once
// Turns a recording's raw audio into 16-bit linear samples: G.711 and G.726
// (both packings) through the audio library's decoders, linear PCM of 1 to 4
// bytes per sample by itself. The ADPCM state runs on from call to call
// until ResetState, as the sound of a recording is read block by block.
#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace mrv::audio {
class AudioDecoder;
}

namespace mrv::player {

class CSampleDecoder {
public:
    CSampleDecoder();
    ~CSampleDecoder();
    CSampleDecoder(const CSampleDecoder&) = delete;
    CSampleDecoder& operator=(const CSampleDecoder&) = delete;

    // Selects the recording's audio word (codec, packing, PCM layout); false
    // for a codec without a decoder.
    bool SetCodec(std::int32_t audioWord);
    // Starts the ADPCM state afresh.
    void ResetState();
    // Samples of `raw`, channels interleaved: (bytes / bytes per sample)
    // of them for the compressed codecs, whole sample frames for PCM.
    std::vector<std::int16_t> DecodeSamples(const QByteArray& raw);
    std::int32_t audioWord() const { return word_; }

private:
    std::int32_t word_ = -1;
    std::unique_ptr<mrv::audio::AudioDecoder> decoder_;
};

} // namespace mrv::player
