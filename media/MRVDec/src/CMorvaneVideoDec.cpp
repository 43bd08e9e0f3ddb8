#include "CMorvaneVideoDec.h"

#include <cstring>

namespace pg = mrv::pesgrove;

CMorvaneVideoDec::CMorvaneVideoDec(QObject* parent) : QObject(parent) {}

CMorvaneVideoDec::~CMorvaneVideoDec()
{
    tearDown();
}

void CMorvaneVideoDec::tearDown()
{
    metadata_.clear();
    metadata_pending_ = false;
    pg::DeleteDecoder(decoder_);
    decoder_ = nullptr;
    std::fill(std::begin(filters_), std::end(filters_), false);
    levels_ = equalizer_ = deinterlace_ = false;
    mirror_mode_ = -1;
}

bool CMorvaneVideoDec::bytesOf(const QVariant& v, QByteArray& out)
{
    if (!v.isValid() || v.isNull()) {
        out.clear();
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::QByteArray: out = v.toByteArray(); return true;
    case QMetaType::Short: {
        const qint16 s = static_cast<qint16>(v.toInt());
        out = QByteArray(reinterpret_cast<const char*>(&s), 2);
        return true;
    }
    case QMetaType::Int: case QMetaType::Long: {
        const qint32 l = v.toInt();
        out = QByteArray(reinterpret_cast<const char*>(&l), 4);
        return true;
    }
    case QMetaType::Float: {
        const float f = v.toFloat();
        out = QByteArray(reinterpret_cast<const char*>(&f), 4);
        return true;
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        out = QByteArray(reinterpret_cast<const char*>(&d), 8);
        return true;
    }
    default:
        return false;
    }
}

short CMorvaneVideoDec::Initialize(const QVariant& InitinfoByteArray, short VideoFormat, short OutColor, short Padding,
                                   short Flags)
{
    tearDown();
    decoder_ = pg::CreatePesgrove(VideoFormat);
    format_ = VideoFormat;
    colour_ = OutColor;
    padding_ = Padding;
    flags_ = Flags;
    if (InitinfoByteArray.typeId() != QMetaType::QByteArray || InitinfoByteArray.toByteArray().isEmpty() || !decoder_) {
        tearDown();
        return IVD_ERROR;
    }
    const QByteArray config = InitinfoByteArray.toByteArray();
    qsizetype start = 0;
    if (VideoFormat == IVD_VF_MPEG4) {
        // The stream headers begin at the visual object sequence, or else at
        // the first video object.
        start = config.indexOf(QByteArray("\x00\x00\x01\xB0", 4));
        if (start < 0)
            start = config.indexOf(QByteArray("\x00\x00\x01\x01", 4));
        if (start < 0) {
            tearDown();
            return IVD_ERROR;
        }
    }
    const int rc = decoder_->Initialize(config.constData() + start, static_cast<int>(config.size() - start), OutColor,
                                        Padding, 0);
    if (rc != 0) {
        tearDown();
        return static_cast<short>(rc);
    }
    decoder_->GetFrameHeader(&header_);
    // Filters of the flags (the text and mask props kept from earlier calls
    // come back with their filters).
    if (!text_props_.isNull())
        filters_[kFilterTextOverlay] = true;
    if (!mask_props_.isNull())
        filters_[kFilterMaskZone] = true;
    deinterlace_ = (Flags & IVD_FLAG_INTERLACED) != 0;
    const bool v = Flags & IVD_FLAG_FLIPVERTIVAL, h = Flags & IVD_FLAG_FLIPHORIZONTAL;
    mirror_mode_ = v && h ? 2 : v ? 0 : h ? 1 : -1;
    return IVD_SUCCESS;
}

QVariant CMorvaneVideoDec::Decode(const QVariant& frame)
{
    if (!decoder_ || frame.typeId() != QMetaType::QByteArray)
        return {};
    const QByteArray bytes = frame.toByteArray();
    if (bytes.isEmpty())
        return {};
    for (int attempt = 0; attempt < 2; ++attempt) {
        QByteArray out(static_cast<qsizetype>(sizeof(pg::FrameHeader) + header_.biSizeImage), '\0');
        pg::FrameHeader h = header_;
        h.biCompression = 0;
        std::memcpy(out.data(), &h, sizeof h);
        decoder_->SetOutputBuffer(out.data() + sizeof h, 0);
        decoder_->SetOutputPitch(pg::DefaultPitch(colour_, header_.biWidth) + padding_);
        const int rc = decoder_->Decode(bytes.constData(), static_cast<int>(bytes.size()));
        if (rc == 0)
            return out;
        if (rc != -2 || format_ != IVD_VF_JPG || attempt > 0)
            return {};
        // A JPEG of another size: set the decoder up for it and decode it
        // again, keeping the filters.
        const int again = decoder_->Initialize(bytes.constData(), static_cast<int>(bytes.size()), colour_, padding_, 0);
        if (again != 0)
            return {};
        decoder_->GetFrameHeader(&header_);
    }
    return {};
}

bool CMorvaneVideoDec::HasFilter(short id) const
{
    return id >= 0 && id < 8 && filters_[id];
}

short CMorvaneVideoDec::AddFilter(short FilterId)
{
    if (FilterId != kFilterMotion && FilterId != kFilterTextOverlay && FilterId != kFilterMaskZone)
        return -2;
    filters_[FilterId] = true;
    return 0;
}

short CMorvaneVideoDec::RemoveFilter(short FilterId)
{
    if (FilterId != kFilterMotion && FilterId != kFilterTextOverlay && FilterId != kFilterMaskZone)
        return -2;
    filters_[FilterId] = false;
    return 0;
}

short CMorvaneVideoDec::SetFilterProps(short FilterId, const QVariant& Props)
{
    if (FilterId != kFilterMotion && FilterId != kFilterTextOverlay && FilterId != kFilterMaskZone)
        return -2;
    QByteArray bytes;
    if (!bytesOf(Props, bytes))
        return -2;
    if (FilterId == kFilterTextOverlay)
        text_props_ = bytes.isNull() ? QByteArray("") : bytes;
    else if (FilterId == kFilterMaskZone)
        mask_props_ = bytes.isNull() ? QByteArray("") : bytes;
    return 0;
}

void CMorvaneVideoDec::AdjustLevels(short Black, short White, double Gamma)
{
    levels_ = Black != 0 || White != 0 || Gamma != 0.0;
}

void CMorvaneVideoDec::Equalize(double Value)
{
    equalizer_ = Value != 0.0;
}

void CMorvaneVideoDec::OnMetaData(const QByteArray& record)
{
    if (record.size() < 8)
        return;
    metadata_ = record;
    metadata_pending_ = true;
}

short CMorvaneVideoDec::GetMetaData(short& FilterId, QVariant& data)
{
    if (!metadata_pending_ || metadata_.size() < 8)
        return 0;
    const auto* m = reinterpret_cast<const unsigned char*>(metadata_.constData());
    auto le32 = [m](int at) {
        return static_cast<qint32>(static_cast<quint32>(m[at]) | (static_cast<quint32>(m[at + 1]) << 8)
                                   | (static_cast<quint32>(m[at + 2]) << 16) | (static_cast<quint32>(m[at + 3]) << 24));
    };
    const qint32 kind = le32(0);
    qint32 length = le32(4);
    // Never more than the record holds.
    if (length < 0 || length > metadata_.size() - 8)
        length = static_cast<qint32>(metadata_.size() - 8);
    FilterId = static_cast<short>(kind & 0xFFFF);
    data = metadata_.mid(8, length);
    metadata_pending_ = false;
    return static_cast<short>(length);
}

void CMorvaneVideoDec::SetTimeStamp(qint32 HighDateTime, qint32 LowDateTime)
{
    if (filters_[kFilterMotion])
        timestamp_ = (static_cast<quint64>(static_cast<quint32>(HighDateTime)) << 32) | static_cast<quint32>(LowDateTime);
}
