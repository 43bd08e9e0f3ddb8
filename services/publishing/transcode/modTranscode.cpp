#include "modTranscode.h"

#include "mrv/jpeg/mIntelJPEGLibrary.h"

#include "CMorvaneVideoDec.h"
#include "util/LittleEndian.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <vector>

namespace mrv::lindqvar::modTranscode {
namespace {

namespace le = mrv::brennix::le;
using namespace mrv::jpeg;

constexpr int kHeaderBytes = 44; // picture header in front of decoded pixels

std::uint8_t effectiveScale(std::uint8_t scale)
{
    return scale == 255 ? 1 : scale;
}

// The decoder's colour for a session: planar 4:2:0, which goes to the
// encoder as it is (no turn through RGB and back, and a scale of a third of
// the bytes), unless an analysis filter reads the session's pictures in BGR.
std::int16_t decodeColour(const C_MPEG4Dec& decoder)
{
    return decoder.filterId() == 0 ? CMorvaneVideoDec::IVD_COLOR_YV12 : CMorvaneVideoDec::IVD_COLOR_BGR;
}

// The encoder's picture (w x h) from a decoded one of W x H, both RGB (bytes
// R, G, B, top-down) or both planar 4:2:0 (luma, Cr, Cb, the decoder's lines
// even): its top-left w*scale x h*scale pixels made `scale` times smaller.
// A decoded picture larger than the encoder's size is cropped to it, so that
// sizes not a multiple of 4 by 2 still encode. Null when nothing is needed:
// the decoded pixels already are the encoder's picture.
const std::uint8_t* fitPicture(const std::uint8_t* pixels, int W, int H, std::uint8_t scale, int w, int h, bool yuv,
                               std::vector<std::uint8_t>& out)
{
    const int pitch = yuv ? (W + 1) & ~1 : W * 3;
    if (scale == 1 && w == W && h == H && (!yuv || pitch == W))
        return pixels;
    out.resize(static_cast<std::size_t>(MRVENC_PictureBytes(yuv ? MRVENC_FORMAT_YV12 : MRVENC_FORMAT_RGB24, w, h)));
    if (scale == 1 && !yuv) {
        for (int y = 0; y < h; ++y)
            std::memcpy(out.data() + static_cast<std::size_t>(y) * w * 3, pixels + static_cast<std::size_t>(y) * pitch,
                        static_cast<std::size_t>(w) * 3);
        return out.data();
    }
    // One thread transcodes: the scaler of the last size is kept.
    thread_local struct Scaler {
        SwsContext* context = nullptr;
        ~Scaler() { sws_freeContext(context); }
    } kept;
    SwsContext*& scaler = kept.context;
    const AVPixelFormat format = yuv ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGB24;
    scaler = sws_getCachedContext(scaler, w * scale, h * scale, format, w, h, format, SWS_BILINEAR, nullptr, nullptr,
                                  nullptr);
    if (scaler == nullptr)
        return nullptr;
    const std::uint8_t* src[4] = {pixels, nullptr, nullptr, nullptr};
    int srcStrides[4] = {pitch, 0, 0, 0};
    std::uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    int dstStrides[4] = {yuv ? w : w * 3, 0, 0, 0};
    if (yuv) {
        // The scaler's planes are luma, Cb, Cr.
        const std::uint8_t* cr = pixels + static_cast<std::size_t>(pitch) * H;
        src[2] = cr;
        src[1] = cr + static_cast<std::size_t>(pitch / 2) * ((H + 1) / 2);
        srcStrides[1] = srcStrides[2] = pitch / 2;
        dst[2] = out.data() + static_cast<std::size_t>(w) * h;
        dst[1] = dst[2] + static_cast<std::size_t>(w / 2) * (h / 2);
        dstStrides[1] = dstStrides[2] = w / 2;
    }
    if (sws_scale(scaler, src, srcStrides, 0, h * scale, dst, dstStrides) != h)
        return nullptr;
    return out.data();
}

// Sets the encoder up for w x h at the rate and for pictures of the input
// format unless it already is.
bool prepareEncoder(EncoderWrapper& encoder, int W, int H, int w, int h, std::int32_t rate, std::int32_t govLen,
                    std::int32_t format = MRVENC_FORMAT_RGB24)
{
    if (encoder.Width == w && encoder.Height == h && encoder.bitrate() == rate && encoder.InputFormat == format)
        return true;
    if (W == 0 || H == 0)
        return false;
    encoder.Width = w;
    encoder.Height = h;
    encoder.InputFormat = format;
    encoder.GOVLen = govLen;
    encoder.setBitrate(rate);
    return encoder.Initialize() == 0;
}

// Decodes the frame, then answers per the requested frame type: the
// decode-only mark, the filter's metadata, or the picture encoded as H.264
// with `encodeType`.
bool decodeAndEncode(const QByteArray& frame, QByteArray& destination, std::int32_t capacity, C_MPEG4Dec& decoder,
                     C_H264Enc& encoder, std::uint8_t scale, std::uint8_t quality, std::uint8_t frameType,
                     std::uint8_t encodeType)
{
    const QByteArray picture = decoder.Decode(frame);
    if (picture.size() < kHeaderBytes)
        return false;
    if (frameType == kFrameDecodeOnly) {
        if (capacity < 4)
            return false;
        destination = le::bytes<qint32>(1);
        return true;
    }
    if (frameType == kFrameImageProc) {
        const QByteArray metadata = decoder.GetMetaData();
        if (metadata.isEmpty() || metadata.size() > capacity)
            return false;
        destination = metadata;
        return true;
    }
    const std::uint8_t s = effectiveScale(scale);
    qint32 W = 0, H = 0;
    qsizetype at = 4;
    std::int32_t w = 0, h = 0;
    if (!le::take(picture, at, W) || !le::take(picture, at, H) || W < 0 || H < 0 || !OutputSize(W, H, s, w, h))
        return false;
    const bool yuv = decoder.colour() == CMorvaneVideoDec::IVD_COLOR_YV12;
    const std::int32_t format = yuv ? MRVENC_FORMAT_YV12 : MRVENC_FORMAT_RGB24;
    if (!prepareEncoder(encoder, W, H, w, h, TargetBitRate(quality, s, 750), 5, format))
        return false;
    const long long decoded = yuv ? MRVENC_PictureBytes(format, (W + 1) & ~1, H) : MRVENC_PictureBytes(format, W, H);
    if (picture.size() < kHeaderBytes + decoded)
        return false;
    std::vector<std::uint8_t> fitted;
    const auto* pixels = fitPicture(reinterpret_cast<const std::uint8_t*>(picture.constData()) + kHeaderBytes, W, H,
                                    s, w, h, yuv, fitted);
    if (pixels == nullptr)
        return false;
    std::int32_t length = capacity;
    return encoder.EncodeEx(pixels, 0, static_cast<std::int32_t>(MRVENC_PictureBytes(format, w, h)), destination,
                            length, encodeType) == 0;
}

bool startsWith(const QByteArray& frame, const char* code, int size)
{
    return frame.size() >= size && std::memcmp(frame.constData(), code, static_cast<std::size_t>(size)) == 0;
}

// H.264 and MPEG-4 sources: a configuration frame initialises the decoder
// and comes back unchanged; the decoder is never initialised otherwise.
bool streamToH264(const QByteArray& source, QByteArray& destination, std::int32_t capacity, C_MPEG4Dec& decoder,
                  C_H264Enc& encoder, std::uint8_t scale, std::uint8_t quality, std::uint8_t frameType,
                  const char* startCode, std::int16_t format)
{
    if (frameType == kFrameConfig && startsWith(source, startCode, 4)) {
        if (decoder.Initialize(source, format, decodeColour(decoder), 0, 0) != 0 || source.size() > capacity)
            return false;
        destination = source;
        return true;
    }
    return decodeAndEncode(source, destination, capacity, decoder, encoder, scale, quality, frameType, frameType);
}

} // namespace

std::int32_t BaseRate(std::uint8_t quality)
{
    if (quality < 10 || quality > 101)
        return 0;
    if (quality >= 100)
        return 4096;
    static constexpr std::int32_t kRates[] = {64, 128, 160, 192, 256, 320, 512, 1024, 2048};
    return kRates[quality / 10 - 1];
}

std::int32_t TargetBitRate(std::uint8_t quality, std::uint8_t scale, std::int32_t bitsPerKbit)
{
    const std::uint8_t s = effectiveScale(scale);
    if (s == 0)
        return 0;
    // The default rounding mode rounds a half to the even neighbour.
    return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(BaseRate(quality)) * bitsPerKbit / s));
}

bool OutputSize(std::int32_t width, std::int32_t height, std::uint8_t scale, std::int32_t& outWidth,
                std::int32_t& outHeight)
{
    const std::uint8_t s = effectiveScale(scale);
    if (s == 0)
        return false;
    outWidth = width / s / 4 * 4;
    outHeight = height / s / 2 * 2;
    return true;
}

bool TranscodeJPEGToMPEG4(const QByteArray& source, QByteArray& destination, std::int32_t capacity,
                          C_MPEG4Enc& encoder, std::uint8_t scale, std::uint8_t quality)
{
    const std::uint8_t s = effectiveScale(scale);
    const auto* jpeg = reinterpret_cast<const std::uint8_t*>(source.constData());
    const auto jpegLength = static_cast<std::int32_t>(source.size());
    std::int32_t W = 0, H = 0, w = 0, h = 0, decodedW = 0, decodedH = 0;
    if (s == 0 || !GetJPEGSize(W, H, jpeg, jpegLength) || !OutputSize(W, H, s, w, h))
        return false;
    if (!prepareEncoder(encoder, W, H, w, h, TargetBitRate(quality, s, 1000), 25))
        return false;
    // Decoded at the JPEG's own scaled size, then cropped to the encoder's.
    if (!ScaledJPEGSize(W, H, s, decodedW, decodedH) || decodedW < w || decodedH < h)
        return false;
    std::vector<std::uint8_t> decoded(static_cast<std::size_t>(decodedW) * static_cast<std::size_t>(decodedH) * 3);
    if (!DecodeJPEGToBuffer(jpeg, jpegLength, decoded.data(), static_cast<std::int32_t>(decoded.size()), s,
                            PictureLayout::TopDownRGB))
        return false;
    std::vector<std::uint8_t> fitted;
    const auto* pixels = fitPicture(decoded.data(), decodedW, decodedH, 1, w, h, false, fitted);
    if (pixels == nullptr)
        return false;
    std::int32_t length = capacity;
    return encoder.Encode(pixels, 0, w * h * 3, destination, length) == 0;
}

bool TranscodeJPEGToH264(const QByteArray& source, QByteArray& destination, std::int32_t capacity,
                         C_MPEG4Dec& decoder, C_H264Enc& encoder, std::uint8_t scale, std::uint8_t quality,
                         std::uint8_t frameType)
{
    std::uint8_t encodeType = frameType;
    if (encoder.Height == 0) {
        // A session that has not encoded yet: its first JPEG sets the decoder
        // up (a JPEG of another size later sets itself up again).
        if (decoder.Initialize(source, CMorvaneVideoDec::IVD_VF_JPG, decodeColour(decoder), 0, 0) != 0)
            return false;
        if (frameType == kFrameImageProc)
            encoder.Height = 1;
        encodeType = 0;
    }
    return decodeAndEncode(source, destination, capacity, decoder, encoder, scale, quality, frameType, encodeType);
}

bool TranscodeH264ToH264(const QByteArray& source, QByteArray& destination, std::int32_t capacity,
                         C_MPEG4Dec& decoder, C_H264Enc& encoder, std::uint8_t scale, std::uint8_t quality,
                         std::uint8_t frameType)
{
    return streamToH264(source, destination, capacity, decoder, encoder, scale, quality, frameType,
                        "\x00\x00\x00\x01", CMorvaneVideoDec::IVD_VF_H264);
}

bool TranscodeMPEG4ToH264(const QByteArray& source, QByteArray& destination, std::int32_t capacity,
                          C_MPEG4Dec& decoder, C_H264Enc& encoder, std::uint8_t scale, std::uint8_t quality,
                          std::uint8_t frameType)
{
    return streamToH264(source, destination, capacity, decoder, encoder, scale, quality, frameType,
                        "\x00\x00\x01\xB0", CMorvaneVideoDec::IVD_VF_MPEG4);
}

} // namespace mrv::lindqvar::modTranscode
