#pragma once
// The audio encoder library: captured PCM in, G.711 mu-law out, for the
// camera control's talk-back path. Objects are made by CreateSonnick and freed
// by DeleteSonnick. One thread at a time uses an encoder.
#include <cstdint>

namespace mrv::audio {

// PCM input format of the encoder: bits per sample, channels, samples per
// second (three 32-bit integers, in this order).
struct AU_PCMTYPE {
    std::int32_t bitsPerSample = 0;
    std::int32_t channels = 0;
    std::int32_t samplesPerSecond = 0;
};

} // namespace mrv::audio

namespace mrv::sonnickode {

enum _encodingformats : int {
    ENC_G711U = 0, // G.711 mu-law, the only format implemented
};

class MRV_ISonnick {
public:
    virtual ~MRV_ISonnick() = default;
};

class MRV_Sonnick : public MRV_ISonnick {
public:
    ~MRV_Sonnick() override = default;
    virtual _encodingformats GetEncFormat() = 0;
    // Sets the codec up; only the first argument (bits per sample of the
    // caller's PCM) is read. 0 ready, 1 codec information failed, 2 memory
    // bank count failed, 3 memory bank description failed, 4 codec
    // initialisation failed.
    virtual int Init(int bitsPerSample, int channels, int samplesPerSecond) = 0;
    // Without a destination: stores in *outputLength the bytes that encoding
    // `length` new bytes (plus any pending) produces. With one: encodes every
    // whole 160-byte input frame and keeps the rest pending. 0 done, -1 no
    // output length pointer, -2 output size query failed, -3 codec error.
    virtual int Encode(const void* pcm, int length, void* destination, int* outputLength) = 0;
    virtual mrv::audio::AU_PCMTYPE& GetPCMFormat() = 0;
};

class MRV_BaseSonnickode : public MRV_Sonnick {
public:
    _encodingformats GetEncFormat() override { return _encodingformats_; }
    mrv::audio::AU_PCMTYPE& GetPCMFormat() override { return _pcmtype; }

protected:
    void SetEncFormat(_encodingformats format) { _encodingformats_ = format; }

    _encodingformats _encodingformats_ = ENC_G711U;
    mrv::audio::AU_PCMTYPE _pcmtype;
};

// A new encoder for `format`, or null for a format other than 0.
MRV_Sonnick* CreateSonnick(_encodingformats format);
// Destroys an encoder made by CreateSonnick; null is ignored.
void DeleteSonnick(MRV_Sonnick* encoder);

} // namespace mrv::sonnickode
