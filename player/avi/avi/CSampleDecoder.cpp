/*
 * Decodes raw recording audio to 16-bit samples along one of two paths, chosen by the low byte of
 * the audio word. Linear PCM is converted here without any state; the other codecs go through a
 * library decoder that SetCodec creates and ResetState replaces. Before SetCodec, or with an
 * unsupported codec, decoding yields no samples.
 */
#include "avi/CSampleDecoder.h"

#include "mrv/audio/AudioDecoder.h"
#include "mrv/audio/AudioFormat.h"
#include "recording/FrameClassifier.h"

#include <cstring>

namespace mrv::player {

namespace {

// The audio library's number for a recording's compressed codec; -1 for
// PCM and codecs it has no decoder for.
int libraryFormat(std::int32_t word)
{
    namespace a = mrv::audio;
    // Without bit 8 the first code word lies in the low bits of a byte.
    const int lowFirst = (word & 0x100) ? 0 : a::kLittleEndianG726;
    switch (word & 0xFF) {
    case 0: return a::kG711U;
    case 1: return a::kG726_32 | lowFirst;
    case 2: return a::kG726_24 | lowFirst;
    case 3: return a::kG726_40 | lowFirst;
    case 4: return a::kG726_16 | lowFirst;
    case mrv::brennix::kAudioWordALaw: return a::kG711A;
    default: return -1;
    }
}

} // namespace

CSampleDecoder::CSampleDecoder() = default;
// Defined here because the header only declares AudioDecoder, and unique_ptr needs the complete
// type to delete it.
CSampleDecoder::~CSampleDecoder() = default;

bool CSampleDecoder::SetCodec(std::int32_t audioWord)
{
    word_ = audioWord & 0xFFFF;
    decoder_.reset();
    // Linear PCM needs no decoder, so a null decoder_ is no failure here.
    if ((word_ & 0xFF) == 5)
        return true;
    ResetState();
    return decoder_ != nullptr;
}

void CSampleDecoder::ResetState()
{
    const int format = libraryFormat(word_);
    decoder_.reset(format < 0 ? nullptr : mrv::audio::CreateAudioDecoder(format));
}

std::vector<std::int16_t> CSampleDecoder::DecodeSamples(const QByteArray& raw)
{
    std::vector<std::int16_t> out;
    if (raw.isEmpty())
        return out;
    if ((word_ & 0xFF) == 5) {
        // Bits 9-10 hold the bytes per sample less one, bits 11-12 the channels less one. Word
        // 0x0A05 gives 2 bytes and 2 channels, so 10 raw bytes make 2 frames, 4 samples, and the
        // last 2 bytes are dropped.
        const int width = ((word_ >> 9) & 3) + 1;
        const int channels = ((word_ >> 11) & 3) + 1;
        const auto* b = reinterpret_cast<const std::uint8_t*>(raw.constData());
        const qsizetype frames = raw.size() / (width * channels);
        out.resize(static_cast<std::size_t>(frames * channels));
        for (qsizetype i = 0; i < frames * channels; ++i) {
            const std::uint8_t* s = b + i * width;
            std::int16_t v;
            // One-byte samples are unsigned around 128: 0 becomes -32768, 255 becomes 32512.
            if (width == 1)
                v = static_cast<std::int16_t>((s[0] - 128) * 256);
            else // the two most significant bytes of a little-endian sample
                v = static_cast<std::int16_t>(s[width - 2] | (s[width - 1] << 8));
            out[static_cast<std::size_t>(i)] = v;
        }
        return out;
    }
    if (!decoder_ || decoder_->Decode(raw.constData(), static_cast<int>(raw.size())) != 0)
        return out;
    // The decoder reports bytes, two for each sample.
    const int bytes = *decoder_->PCMSize();
    out.resize(static_cast<std::size_t>(bytes / 2));
    std::memcpy(out.data(), decoder_->PCM(), out.size() * 2);
    return out;
}

} // namespace mrv::player
