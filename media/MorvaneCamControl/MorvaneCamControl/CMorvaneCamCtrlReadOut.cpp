// Read-out of the camera control: the current picture or a region of it as image bytes, and a picture set by the host.
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "MorvaneCamControl/CamCtrlShared.h"
#include "MorvaneCamControl/RegionCopier.h"
#include "mrv/pesgrove/Pesgrove.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace mrv::camctrl {

using namespace detail;
using namespace std::chrono_literals;

// ---------------------------------------------------------------- read-out

long CMorvaneCamCtrl::GetCurrentImage(long format, QVariant* buffer, long* size)
{
    return GetCurrentImageWithTimestamp(format, buffer, size, nullptr);
}

long CMorvaneCamCtrl::GetCurrentImageWithTimestamp(long format, QVariant* buffer, long* size, long* timestamp)
{
    if (stopping_) {
        if (buffer)
            *buffer = QVariant();
        if (size)
            *size = 0;
        return S_OK_;
    }
    if (format != 0)
        return GetCurrentImageRegionWithTimestamp(format, buffer, size, -1, -1, -1, -1, timestamp);
    std::lock_guard copy(lastFrame_.mutex());
    return lastFrame_.copyOut(buffer, size, timestamp) ? S_OK_ : S_FALSE_;
}

long CMorvaneCamCtrl::GetCurrentImageRegion(long format, QVariant* buffer, long* size, long left, long top,
                                            long width, long height)
{
    return GetCurrentImageRegionWithTimestamp(format, buffer, size, left, top, width, height, nullptr);
}

long CMorvaneCamCtrl::GetCurrentImageRegionWithTimestamp(long, QVariant* buffer, long* size, long left, long top,
                                                         long width, long height, long* timestamp)
{
    // A read-out that cannot have the sample lock within 5 s gives no
    // picture rather than reading buffers a frame may be replacing.
    if (!tryLockFor(sampleLock_, 5000ms))
        return S_FALSE_;
    std::unique_lock sample(sampleLock_, std::adopt_lock);
    if (!lastFrame_.has() || !renderer_ || header_.biWidth <= 0)
        return S_FALSE_;
    const RegionCopier copier(header_);
    const Region r = copier.region(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                                   static_cast<int>(height));
    if (timestamp)
        *timestamp = lastFrame_.timestamp();
    if (renderMode_ == 0 && intermediate_) {
        if (buffer)
            *buffer = QVariant();
        if (size)
            *size = 0;
        return S_OK_;
    }
    QByteArray out = copier.blank(r);
    regionPixels(reinterpret_cast<std::uint8_t*>(out.data()) + RegionCopier::kHeaderBytes, r);
    if (buffer)
        *buffer = out;
    if (size)
        *size = static_cast<long>(out.size());
    return S_OK_;
}

void CMorvaneCamCtrl::regionPixels(std::uint8_t* out, const Region& r)
{
    const RegionCopier copier(header_);
    if (!copier.readable(renderMode_ == 1 && intermediate_))
        return;
    auto* src = static_cast<std::uint8_t*>(renderer_->GetPTR());
    if (src && pictureKept_ && decoder_) {
        // The picture on show went to the window from the decoder: the
        // buffer gets it now.
        decoder_->SetOutputBuffer(src, 0);
        decoder_->SetOutputPitch(renderer_->GetPitch());
        decoder_->WritePicture();
        pictureKept_ = false;
    }
    copier.copy(src, renderer_->GetPitch(), r, out);
    renderer_->ReleasePTR();
}

void CMorvaneCamCtrl::SetImage(const QVariant& buffer, long size)
{
    still_ = QImage();
    QByteArray bytes;
    if (byteArrayOf(buffer, bytes) && size != 0) {
        bytes.truncate(std::min<qsizetype>(bytes.size(), size));
        QImage image;
        if (image.loadFromData(bytes))
            still_ = image;
    }
    update();
}

void CMorvaneCamCtrl::keepSnapshot()
{
    std::unique_lock sample(sampleLock_);
    if (!renderer_)
        return;
    const Region r = RegionCopier(header_).region(0, 0, -1, -1);
    QImage image(r.width, r.height, QImage::Format_BGR888);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(r.width) * r.height * 3);
    regionPixels(pixels.data(), r);
    for (int y = 0; y < r.height; ++y)
        std::memcpy(image.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * r.width * 3,
                    static_cast<std::size_t>(r.width) * 3);
    sample.unlock();
    QByteArray bmp;
    QBuffer io(&bmp);
    io.open(QIODevice::WriteOnly);
    image.save(&io, "BMP");
    SetImage(bmp, static_cast<long>(bmp.size()));
}

} // namespace mrv::camctrl
