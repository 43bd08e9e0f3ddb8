#pragma once
// The H.264 encoder wrapper (library mrvenc002); key picture every 5. Its
// frames can be encoded with a picture type (MRVENC_GetFrameEx).
#include "EncoderWrapper.h"

namespace mrv::lindqvar {

class C_H264Enc : public EncoderWrapper {
public:
    static constexpr const char* kLibrary = "libmrvenc002.so";
    C_H264Enc() : EncoderWrapper(kLibrary, 5) {}

    // Encode with a frame type: 0 to 4 set the picture type requested from
    // the encoder, larger values keep the one requested before.
    std::int32_t EncodeEx(const std::uint8_t* p_input, std::int32_t p_InputOffset, std::int32_t p_inputlen,
                          QByteArray& p_output, std::int32_t& p_outputlen, std::uint8_t frameType)
    {
        return encodeFrame(p_input + p_InputOffset, p_inputlen, p_output, p_outputlen, frameType, true);
    }
};

} // namespace mrv::lindqvar
