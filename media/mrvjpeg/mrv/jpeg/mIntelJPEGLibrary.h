#pragma once
// JPEG pictures in memory: their size, their decoding at full, half,
// quarter or eighth size into 24-bit pictures, and their re-compression at
// a smaller size and another quality. Scales 1, 2, 4 and 8 (255 counts as
// 1); any other scale decodes nothing. The one home of JPEG decoding for the
// publishing service, the client's bitmaps and the player.
#include <cstdint>
#include <vector>

namespace mrv::jpeg {

// Layout of a decoded picture: 3 bytes per pixel, rows width x 3 apart
// unless the caller gives its own row distance.
enum class PictureLayout {
    BottomUpBGR, // bytes B, G, R; the last picture row first
    TopDownRGB,  // bytes R, G, B; the first row first (the encoders' input)
};

// The largest picture taken, in pixels (a 32-megapixel camera's): a
// larger one is not decoded, nor is its size reported. The stream decoders
// refuse headers that announce more (C_MPEG4Dec).
inline constexpr long long kMaxPicturePixels = 8192LL * 4096;

// Whether the decoder can start: 0, else the status of its failure (-1: the
// library could not make a decompressor, for want of memory).
std::int32_t DecoderStatus();

bool GetJPEGSize(std::int32_t& width, std::int32_t& height, const std::uint8_t* jpeg, std::int32_t length);

// The size a JPEG of width x height decodes to at a scale; false for a
// scale that does not decode.
bool ScaledJPEGSize(std::int32_t width, std::int32_t height, std::uint8_t scale, std::int32_t& scaledWidth,
                    std::int32_t& scaledHeight);

// Decodes into destination (capacity bytes), rows `pitch` bytes apart (0:
// width x 3; a bitmap's rows are padded to 4 bytes); false when the scaled
// picture does not fit, the pitch is shorter than a row or the JPEG does not
// decode.
bool DecodeJPEGToBuffer(const std::uint8_t* jpeg, std::int32_t length, std::uint8_t* destination,
                        std::int32_t capacity, std::uint8_t scale,
                        PictureLayout layout = PictureLayout::BottomUpBGR, std::int32_t pitch = 0);

// Re-compresses the source at the scale and JPEG quality (1 to 100) into
// destination, whose capacity `length` gives on entry; `length` then holds
// the result's length. A result that would not fit is replaced by the
// source itself (still true). Source and destination may be one buffer.
bool ReCompressJPEG(const std::uint8_t* source, std::int32_t sourceLength, std::uint8_t* destination,
                    std::int32_t& length, std::uint8_t scale, std::uint8_t quality);

// Encodes a 24-bit picture (bytes B, G, R; rows `pitch` bytes apart, 0:
// width x 3; the first row is the picture's top) at the JPEG quality (1 to
// 100) into `jpeg`, replacing what it held. False, with `jpeg` emptied,
// when the picture is empty, the pitch shorter than a row, or the encoder
// fails.
bool EncodeJPEG(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t pitch,
                std::uint8_t quality, std::vector<std::uint8_t>& jpeg);

} // namespace mrv::jpeg
