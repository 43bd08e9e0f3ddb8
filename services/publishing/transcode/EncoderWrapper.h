#pragma once
// What the MPEG-4 and the H.264 encoder wrappers share: the picture size,
// key-picture interval and bit rate an encoder of an encoder library is made
// with, and the encoding of one picture (24-bit RGB, bytes R, G, B, rows
// top-down; or planar 4:2:0 as the decoder gives it, InputFormat) into a
// frame no larger than the caller allows.
#include "EncoderLibrary.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace mrv::lindqvar {

class EncoderWrapper {
public:
    virtual ~EncoderWrapper();
    EncoderWrapper(const EncoderWrapper&) = delete;
    EncoderWrapper& operator=(const EncoderWrapper&) = delete;

    std::int32_t id = 0; // the file slot the session belongs to
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t GOVLen = 0;
    // The library's input format code the encoder is made for.
    std::int32_t InputFormat = MRVENC_FORMAT_RGB24;
    bool Initialized = false;

    // The requested rate; setting it also sets the working rate that the
    // encoder is made with.
    std::int32_t bitrate() const { return bitrate_; }
    void setBitrate(std::int32_t value);
    // The rate the encoder runs at (lowered by Encode when frames do not fit).
    std::int32_t workingBitrate() const { return workingBitrate_; }

    // Makes a new encoder of Width x Height at the working rate: 0 when it is
    // ready, -1 otherwise (no library, no size, refused parameters).
    std::int32_t Initialize();
    // Encodes the p_inputlen bytes at p_input + p_InputOffset. On success
    // (0) p_output holds the frame and p_outputlen its length; p_outputlen
    // gives the most bytes the caller takes. A frame larger than that makes
    // a new encoder at half the working rate and encodes the picture again,
    // until it fits or the rate reaches 0 (-1).
    std::int32_t Encode(const std::uint8_t* p_input, std::int32_t p_InputOffset, std::int32_t p_inputlen,
                        QByteArray& p_output, std::int32_t& p_outputlen);
    // Frees the encoder; always 0.
    std::int32_t Finalize();

    bool hasEncoder() const { return handle_ != nullptr; }

protected:
    EncoderWrapper(const char* library, std::int32_t govLen);
    std::int32_t encodeFrame(const std::uint8_t* input, std::int32_t inputLength, QByteArray& output,
                             std::int32_t& outputLength, int frameType, bool typed);

private:
    const char* library_;
    const EncoderLibrary* lib_ = nullptr;
    void* handle_ = nullptr;
    std::int32_t bitrate_ = 0;
    std::int32_t workingBitrate_ = 0;
    std::int32_t keyFrameDistance_ = 0; // the parameter record points here
    MRVENC_Params params_{};
    std::vector<std::uint8_t> scratch_;
};

} // namespace mrv::lindqvar
