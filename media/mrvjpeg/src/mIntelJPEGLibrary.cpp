/*
 * Measures, decodes, shrinks and encodes JPEG pictures in memory through the TurboJPEG library.
 * Functions that need the library make their own handle for the call, and nothing is shared
 * between calls. The decoding paths check the scale, then the header against the pixel limit,
 * before they size or fill a buffer. Re-compression chains a scaled decode with an encode and
 * falls back to the source bytes when the result does not fit.
 */
#include "mrv/jpeg/mIntelJPEGLibrary.h"

#include <turbojpeg.h>

#include <cstring>
#include <memory>
#include <vector>

namespace mrv::jpeg {
namespace {

// Owns one TurboJPEG handle, which is null when the library could not make it, so users test h
// first. Copying is deleted because two owners would destroy the same handle twice.
struct Handle {
    tjhandle h;
    explicit Handle(tjhandle handle) : h(handle) {}
    ~Handle()
    {
        if (h != nullptr)
            tjDestroy(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

bool scalingOf(std::uint8_t scale, tjscalingfactor& factor)
{
    switch (scale) {
    case 1:
    case 255: factor = {1, 1}; return true;
    case 2: factor = {1, 2}; return true;
    case 4: factor = {1, 4}; return true;
    case 8: factor = {1, 8}; return true;
    default: return false;
    }
}

struct Header {
    int width = 0;
    int height = 0;
};

// A picture's size comes from its sender: one above the limit is refused
// before anything is allocated or decoded for it.
bool readHeader(tjhandle h, const std::uint8_t* jpeg, std::int32_t length, Header& header)
{
    int subsampling = 0, colourspace = 0;
    // The terms run in order, so the sizes are looked at only after the header has parsed. The
    // product is taken as long long: 65535 x 65535 would overflow an int.
    return jpeg != nullptr && length > 0 &&
           tjDecompressHeader3(h, jpeg, static_cast<unsigned long>(length), &header.width, &header.height,
                               &subsampling, &colourspace) == 0 &&
           header.width > 0 && header.height > 0 &&
           static_cast<long long>(header.width) * header.height <= kMaxPicturePixels;
}

// Decodes at the scale into `out` (resized), bytes R, G, B, top-down.
bool decodeScaled(tjhandle h, const std::uint8_t* jpeg, std::int32_t length, std::uint8_t scale,
                  std::vector<std::uint8_t>& out, int& w, int& hgt)
{
    Header header;
    tjscalingfactor factor{};
    if (!scalingOf(scale, factor) || !readHeader(h, jpeg, length, header))
        return false;
    // TJSCALED rounds up: a width of 321 at scale 2 gives 161.
    w = TJSCALED(header.width, factor);
    hgt = TJSCALED(header.height, factor);
    out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(hgt) * 3);
    return tjDecompress2(h, jpeg, static_cast<unsigned long>(length), out.data(), w, w * 3, hgt, TJPF_RGB, 0) == 0;
}

} // namespace

std::int32_t DecoderStatus()
{
    Handle h(tjInitDecompress());
    return h.h == nullptr ? -1 : 0;
}

bool GetJPEGSize(std::int32_t& width, std::int32_t& height, const std::uint8_t* jpeg, std::int32_t length)
{
    Handle h(tjInitDecompress());
    Header header;
    if (h.h == nullptr || !readHeader(h.h, jpeg, length, header))
        return false;
    // The outputs are written only here, so a failure leaves the caller's values alone.
    width = header.width;
    height = header.height;
    return true;
}

bool ScaledJPEGSize(std::int32_t width, std::int32_t height, std::uint8_t scale, std::int32_t& scaledWidth,
                    std::int32_t& scaledHeight)
{
    // Uses the same rounding as the decoder, so a caller can size a buffer for DecodeJPEGToBuffer
    // with it. The pixel limit is not applied here.
    tjscalingfactor factor{};
    if (!scalingOf(scale, factor))
        return false;
    scaledWidth = TJSCALED(width, factor);
    scaledHeight = TJSCALED(height, factor);
    return true;
}

bool DecodeJPEGToBuffer(const std::uint8_t* jpeg, std::int32_t length, std::uint8_t* destination,
                        std::int32_t capacity, std::uint8_t scale, PictureLayout layout, std::int32_t pitch)
{
    Handle h(tjInitDecompress());
    Header header;
    tjscalingfactor factor{};
    if (h.h == nullptr || destination == nullptr || !scalingOf(scale, factor) ||
        !readHeader(h.h, jpeg, length, header))
        return false;
    const int w = TJSCALED(header.width, factor);
    const int hgt = TJSCALED(header.height, factor);
    const int rowBytes = pitch == 0 ? w * 3 : pitch;
    // The last row needs its pixels but not its padding: 5 x 3 pixels at pitch 16 need 2 x 16 + 15
    // = 47 bytes. A negative pitch fails the first test.
    if (rowBytes < w * 3 || static_cast<long long>(rowBytes) * (hgt - 1) + w * 3LL > capacity)
        return false;
    const bool bottomUp = layout == PictureLayout::BottomUpBGR;
    return tjDecompress2(h.h, jpeg, static_cast<unsigned long>(length), destination, w, rowBytes, hgt,
                         bottomUp ? TJPF_BGR : TJPF_RGB, bottomUp ? TJFLAG_BOTTOMUP : 0) == 0;
}

bool ReCompressJPEG(const std::uint8_t* source, std::int32_t sourceLength, std::uint8_t* destination,
                    std::int32_t& length, std::uint8_t scale, std::uint8_t quality)
{
    // The source must fit too, because it is the fallback result copied into destination below.
    if (destination == nullptr || sourceLength > length)
        return false;
    std::vector<std::uint8_t> picture;
    int w = 0, hgt = 0;
    {
        // The picture is decoded into its own vector before destination is touched, which is what
        // lets source and destination be one buffer. The block frees the decompressor before the
        // compressor is made.
        Handle dec(tjInitDecompress());
        if (dec.h == nullptr || !decodeScaled(dec.h, source, sourceLength, scale, picture, w, hgt))
            return false;
    }
    Handle enc(tjInitCompress());
    if (enc.h == nullptr)
        return false;
    // Null and 0 make the library allocate the output, so tjFree releases it after either branch.
    unsigned char* encoded = nullptr;
    unsigned long encodedLength = 0;
    // Values outside the range are clamped: 0 becomes 1, and 255 becomes 100.
    const int q = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    const bool ok = tjCompress2(enc.h, picture.data(), w, w * 3, hgt, TJPF_RGB, &encoded, &encodedLength,
                                TJSAMP_420, q, 0) == 0;
    if (ok && encodedLength <= static_cast<unsigned long>(length)) {
        std::memcpy(destination, encoded, encodedLength);
        length = static_cast<std::int32_t>(encodedLength);
    } else {
        // Not smaller than the room there is (or not made): the source as it
        // was.
        if (destination != source)
            std::memmove(destination, source, static_cast<std::size_t>(sourceLength));
        length = sourceLength;
    }
    tjFree(encoded);
    return true;
}

bool EncodeJPEG(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t pitch,
                std::uint8_t quality, std::vector<std::uint8_t>& jpeg)
{
    // Emptied first so that every failure return leaves it empty; pixels must therefore not point
    // into jpeg.
    jpeg.clear();
    if (pitch == 0)
        pitch = width * 3;
    if (pixels == nullptr || width <= 0 || height <= 0 || pitch < width * 3 ||
        static_cast<long long>(width) * height > kMaxPicturePixels)
        return false;
    Handle enc(tjInitCompress());
    if (enc.h == nullptr)
        return false;
    // The largest JPEG the picture can give, so the encoder never needs to
    // grow the buffer.
    const unsigned long capacity = tjBufSize(width, height, TJSAMP_420);
    if (capacity == static_cast<unsigned long>(-1))
        return false;
    jpeg.resize(capacity);
    unsigned char* out = jpeg.data();
    unsigned long length = capacity;
    const int q = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    // TJFLAG_NOREALLOC makes the library write into the vector's memory, which it must neither
    // grow nor free; out and length are compared afterwards to confirm that it did.
    if (tjCompress2(enc.h, pixels, width, pitch, height, TJPF_BGR, &out, &length, TJSAMP_420, q, TJFLAG_NOREALLOC) !=
            0 ||
        out != jpeg.data() || length > capacity) {
        jpeg.clear();
        return false;
    }
    jpeg.resize(length);
    return true;
}

} // namespace mrv::jpeg
