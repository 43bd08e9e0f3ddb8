#include "mrv/sonnickode/MRV_Sonnick.h"

#include "mrv/sonnickode/G711.h"

#include <cstring>
#include <vector>

namespace mrv::sonnickode {
namespace {

// The codec's fixed figures for G.711 mu-law.
constexpr int kCodecRate = 8000;
constexpr int kCodecBits = 16;
constexpr int kCodecChannels = 1;
constexpr int kCodecBitRate = 64000;
constexpr int kFrameBytes = 160; // 80 samples of 16-bit PCM
constexpr int kFrameOut = 80;

class USC_Encoder final : public MRV_BaseSonnickode {
public:
    explicit USC_Encoder(_encodingformats format) { SetEncFormat(format); }

    int Init(int bitsPerSample, int /*channels*/, int /*samplesPerSecond*/) override
    {
        pending_ = 0;
        _pcmtype = {kCodecBits, kCodecChannels, kCodecRate};
        inputBits_ = bitsPerSample;
        ready_ = true;
        return 0;
    }

    int Encode(const void* pcm, int length, void* destination, int* outputLength) override
    {
        if (length < 0 || (length > 0 && pcm == nullptr))
            return -3;
        if (destination == nullptr) {
            if (outputLength == nullptr)
                return -1;
            *outputLength = ((length + pending_) / kFrameBytes) * kFrameOut;
            return 0;
        }
        if (outputLength == nullptr)
            return -1;
        *outputLength = 0;
        // The codec takes 16-bit samples only; anything else is a codec error.
        if (!ready_ || inputBits_ != kCodecBits)
            return -3;
        auto* in = static_cast<const std::uint8_t*>(pcm);
        auto* out = static_cast<std::uint8_t*>(destination);
        int left = length;
        if (pending_ > 0) {
            if (pending_ + left < kFrameBytes) {
                std::memcpy(remainder_ + pending_, in, static_cast<std::size_t>(left));
                pending_ += left;
                return 0;
            }
            const int take = kFrameBytes - pending_;
            std::memcpy(remainder_ + pending_, in, static_cast<std::size_t>(take));
            encodeFrame(remainder_, out);
            out += kFrameOut;
            *outputLength += kFrameOut;
            in += take;
            left -= take;
            pending_ = 0;
        }
        while (left >= kFrameBytes) {
            encodeFrame(in, out);
            in += kFrameBytes;
            left -= kFrameBytes;
            out += kFrameOut;
            *outputLength += kFrameOut;
        }
        if (left > 0)
            std::memcpy(remainder_, in, static_cast<std::size_t>(left));
        pending_ = left;
        return 0;
    }

private:
    static void encodeFrame(const std::uint8_t* in, std::uint8_t* out)
    {
        for (int i = 0; i < kFrameOut; ++i) {
            const auto sample = static_cast<std::int16_t>(in[2 * i] | (in[2 * i + 1] << 8));
            out[i] = LinearToMuLaw(sample);
        }
    }

    bool ready_ = false;
    int inputBits_ = 0;
    std::uint8_t remainder_[1024] = {};
    int pending_ = 0;
};

} // namespace

MRV_Sonnick* CreateSonnick(_encodingformats format)
{
    if (format != ENC_G711U)
        return nullptr;
    return new USC_Encoder(format);
}

void DeleteSonnick(MRV_Sonnick* encoder)
{
    delete encoder;
}

} // namespace mrv::sonnickode
