#pragma once
// One recorded frame turned into one frame for a remote player: decoded,
// made smaller by a whole factor (the scale) and encoded again at a bit rate
// chosen from a quality value, with the decoder and encoder objects of the
// request's session. The H.264 routines also answer a decode-only test
// (frame type 255) and, in image-processing mode (254), the metadata of the
// decoder's analysis filter instead of a picture.
//
// Every routine gives true when `destination` holds the answer; `capacity`
// is the most bytes the caller takes.
#include "C_H264Enc.h"
#include "C_MPEG4Dec.h"
#include "C_MPEG4Enc.h"

#include <QByteArray>

#include <cstdint>

namespace mrv::lindqvar::modTranscode {

// Frame types of the H.264 routines; any other value is the picture type
// handed to the H.264 encoder.
inline constexpr std::uint8_t kFrameConfig = 3;
inline constexpr std::uint8_t kFrameImageProc = 254;
inline constexpr std::uint8_t kFrameDecodeOnly = 255;

// Base rate in kbit/s of a quality value (10 to 101; 0 for any other).
std::int32_t BaseRate(std::uint8_t quality);
// base rate x bitsPerKbit / scale, rounded half to even (1000 for MPEG-4,
// 750 for H.264); scale 255 is 1.
std::int32_t TargetBitRate(std::uint8_t quality, std::uint8_t scale, std::int32_t bitsPerKbit);
// The encoder size of a source size: width / scale down to a multiple of 4,
// height / scale down to a multiple of 2. False for scale 0.
bool OutputSize(std::int32_t width, std::int32_t height, std::uint8_t scale, std::int32_t& outWidth,
                std::int32_t& outHeight);

bool TranscodeJPEGToMPEG4(const QByteArray& source, QByteArray& destination, std::int32_t capacity,
                          C_MPEG4Enc& encoder, std::uint8_t scale, std::uint8_t quality);
bool TranscodeJPEGToH264(const QByteArray& source, QByteArray& destination, std::int32_t capacity,
                         C_MPEG4Dec& decoder, C_H264Enc& encoder, std::uint8_t scale, std::uint8_t quality,
                         std::uint8_t frameType);
bool TranscodeH264ToH264(const QByteArray& source, QByteArray& destination, std::int32_t capacity,
                         C_MPEG4Dec& decoder, C_H264Enc& encoder, std::uint8_t scale, std::uint8_t quality,
                         std::uint8_t frameType);
bool TranscodeMPEG4ToH264(const QByteArray& source, QByteArray& destination, std::int32_t capacity,
                          C_MPEG4Dec& decoder, C_H264Enc& encoder, std::uint8_t scale, std::uint8_t quality,
                          std::uint8_t frameType);

} // namespace mrv::lindqvar::modTranscode
