#include "C_MPEG4Dec.h"

#include "CMorvaneVideoDec.h"
#include "mrv/jpeg/mIntelJPEGLibrary.h"

#include "mrv/pellworth/StreamHeaders.h"

#include <QVariant>

namespace mrv::lindqvar {

using mrv::jpeg::kMaxPicturePixels;

C_MPEG4Dec::C_MPEG4Dec() = default;
C_MPEG4Dec::~C_MPEG4Dec() = default;

CMorvaneVideoDec& C_MPEG4Dec::decoder()
{
    if (!decoder_)
        decoder_ = std::make_unique<CMorvaneVideoDec>();
    return *decoder_;
}

namespace {

// Whether a frame holds the stream headers of its format: an H.264 sequence
// and picture parameter set, an MPEG-4 video object layer.
bool hasStreamHeaders(std::int16_t format, const QByteArray& frame)
{
    bool sps = false, pps = false, vol = false;
    for (qsizetype i = 0; i + 3 < frame.size(); ++i)
        if (frame[i] == 0 && frame[i + 1] == 0 && frame[i + 2] == 1) {
            const auto code = static_cast<std::uint8_t>(frame[i + 3]);
            sps = sps || (code & 0x1F) == 7;
            pps = pps || (code & 0x1F) == 8;
            vol = vol || (code >= 0x20 && code <= 0x2F);
        }
    if (format == CMorvaneVideoDec::IVD_VF_H264)
        return sps && pps;
    return format == CMorvaneVideoDec::IVD_VF_MPEG4 && vol;
}

} // namespace

bool C_MPEG4Dec::announcesTooLarge(std::int16_t format, const QByteArray& bytes)
{
    refusal_.clear();
    if (format != CMorvaneVideoDec::IVD_VF_H264 && format != CMorvaneVideoDec::IVD_VF_MPEG4)
        return false;
    const long long pixels = pellworth::LargestAnnouncedPicture(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                                static_cast<int>(bytes.size()),
                                                                format == CMorvaneVideoDec::IVD_VF_H264);
    if (pixels <= kMaxPicturePixels)
        return false;
    refusal_ = QStringLiteral("stream headers announce a picture of %1 pixels, above the limit of %2")
                   .arg(pixels)
                   .arg(kMaxPicturePixels);
    return true;
}

std::int16_t C_MPEG4Dec::initializeControl(const QByteArray& config)
{
    CMorvaneVideoDec& dec = decoder();
    const std::int16_t result = dec.Initialize(QVariant(config), format_, colour_, padding_, flags_);
    if (filterId_ != 0) {
        dec.AddFilter(filterId_);
        dec.SetFilterProps(filterId_, QVariant(filterProps_));
    }
    return result;
}

std::int16_t C_MPEG4Dec::Initialize(const QByteArray& InitInfoByteArray, std::int16_t VideoFormat,
                                    std::int16_t OutColor, std::int16_t Padding, std::int16_t Flags)
{
    format_ = VideoFormat;
    colour_ = OutColor;
    padding_ = Padding;
    flags_ = Flags;
    pendingConfig_.clear();
    if (announcesTooLarge(VideoFormat, InitInfoByteArray)) {
        decoder_.reset(); // nothing of an earlier stream decodes on
        return CMorvaneVideoDec::IVD_ERROR;
    }
    const std::int16_t result = initializeControl(InitInfoByteArray);
    if (result == CMorvaneVideoDec::IVD_ERROR && hasStreamHeaders(VideoFormat, InitInfoByteArray)) {
        pendingConfig_ = InitInfoByteArray;
        return CMorvaneVideoDec::IVD_SUCCESS;
    }
    return result;
}

QByteArray C_MPEG4Dec::Decode(const QByteArray& frame)
{
    if (announcesTooLarge(format_, frame))
        return {};
    if (!pendingConfig_.isEmpty()) {
        const QByteArray config = pendingConfig_ + frame;
        pendingConfig_.clear();
        if (initializeControl(config) != CMorvaneVideoDec::IVD_SUCCESS)
            return {};
    }
    return decoder().Decode(QVariant(frame)).toByteArray();
}

void C_MPEG4Dec::AddFilter(std::int16_t FilterID, const QByteArray& FilterConfig)
{
    filterId_ = FilterID;
    filterProps_ = FilterConfig;
}

QByteArray C_MPEG4Dec::GetMetaData()
{
    short filter = filterId_;
    QVariant data;
    if (decoder().GetMetaData(filter, data) <= 0)
        return {};
    return data.toByteArray();
}

void C_MPEG4Dec::SetTimeStamp(std::int32_t HighDateTime, std::int32_t LowDateTime)
{
    decoder().SetTimeStamp(HighDateTime, LowDateTime);
}

} // namespace mrv::lindqvar
