#include "mrvdib/cDIBSection.h"

#include "mrvlogin/MessageBoxes.h"

#include "mrv/jpeg/mIntelJPEGLibrary.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace mrv::client {

bool cDIBSection::Create(std::int32_t lWidth, std::int32_t lHeight)
{
    ClearUp();
    return CreateDIB(lWidth, lHeight);
}

bool cDIBSection::CreateDIB(std::int32_t lWidth, std::int32_t lHeight)
{
    // No larger than the largest picture the suite decodes: a size read from
    // outside never asks for gigabytes.
    if (lWidth < 1 || lHeight < 1 || static_cast<long long>(lWidth) * lHeight > mrv::jpeg::kMaxPicturePixels)
        return false;
    QImage made(lWidth, lHeight, QImage::Format_BGR888);
    // Qt pads 24-bit rows to 4 bytes as a bitmap does; the bits pointer and
    // the row distance given out rely on it.
    if (made.isNull() || made.bytesPerLine() != BytesPerScanLine24(lWidth))
        return false;
    pixels_ = std::move(made);
    header_ = BITMAPINFOHEADER{};
    header_.biWidth = lWidth;
    header_.biHeight = lHeight;
    header_.biBitCount = 24;
    header_.biSizeImage = static_cast<std::uint32_t>(BytesPerScanLine24(lWidth)) * static_cast<std::uint32_t>(lHeight);
    return true;
}

void cDIBSection::ClearUp()
{
    pixels_ = QImage();
    header_ = BITMAPINFOHEADER{};
}

QImage cDIBSection::Picture() const
{
    return pixels_.isNull() ? QImage() : pixels_.mirrored(false, true);
}

void cDIBSection::CreateFromPicture(const QImage& picThis)
{
    if (picThis.isNull() || !Create(picThis.width(), picThis.height()))
        return;
    LoadPictureBlt(picThis);
}

void cDIBSection::LoadPictureBlt(const QImage& source, std::int32_t lSrcLeft, std::int32_t lSrcTop,
                                 std::int32_t lSrcWidth, std::int32_t lSrcHeight, QPainter::CompositionMode eRop)
{
    if (pixels_.isNull())
        return;
    const int w = lSrcWidth < 0 ? Width() : lSrcWidth;
    const int h = lSrcHeight < 0 ? Height() : lSrcHeight;
    QPainter p(&pixels_);
    p.setCompositionMode(eRop);
    // The section's rows run bottom-up: draw through a vertical flip so that
    // the source's top row lands on the picture's top row (the last stored).
    p.translate(0, Height());
    p.scale(1, -1);
    p.drawImage(QRect(0, 0, w, h), source, QRect(lSrcLeft, lSrcTop, w, h));
}

void cDIBSection::PaintPicture(QPainter& lhDC, std::int32_t lDestLeft, std::int32_t lDestTop,
                               std::int32_t lDestWidth, std::int32_t lDestHeight, std::int32_t lSrcLeft,
                               std::int32_t lSrcTop, QPainter::CompositionMode eRop) const
{
    if (pixels_.isNull())
        return;
    const int w = lDestWidth < 0 ? Width() : lDestWidth;
    const int h = lDestHeight < 0 ? Height() : lDestHeight;
    lhDC.save();
    lhDC.setCompositionMode(eRop);
    lhDC.translate(lDestLeft, lDestTop + h);
    lhDC.scale(1, -1);
    // Upright rows lSrcTop .. lSrcTop + h - 1 are stored rows
    // Height - lSrcTop - h .. Height - lSrcTop - 1; the flip puts them back.
    lhDC.drawImage(QRect(0, 0, w, h), pixels_, QRect(lSrcLeft, Height() - lSrcTop - h, w, h));
    lhDC.restore();
}

bool cDIBSection::CopyToClipboard(bool bAsDIB) const
{
    if (bAsDIB) {
        mrv::login::messageBoxes().show(nullptr, QMessageBox::NoIcon, QString(),
                                        QStringLiteral("I don't know how to put a DIB on the clipboard! Copy as "
                                                       "bitmap instead!!!"),
                                        QMessageBox::Ok);
        return false;
    }
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr || pixels_.isNull())
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    clipboard->setImage(Picture());
    return true;
}

void cDIBSection::RandomiseBits(bool bGray)
{
    if (pixels_.isNull())
        return;
    std::mt19937 generator(static_cast<std::uint32_t>(QTime::currentTime().msecsSinceStartOfDay() / 1000));
    std::uniform_real_distribution<float> random(0.0f, 1.0f);
    const auto byte = [&] { return static_cast<std::uint8_t>(std::nearbyint(random(generator) * 255.0f)); };
    const int w = Width(), h = Height();
    if (bGray) {
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = pixels_.scanLine(y);
            for (int x = 0; x < w; ++x)
                std::memset(row + 3 * x, byte(), 3);
        }
        return;
    }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            std::uint8_t* px = pixels_.scanLine(y) + 3 * x;
            px[0] = 0;
            px[1] = byte();
            px[2] = byte();
        }
}

std::unique_ptr<cDIBSection> cDIBSection::Resample(std::int32_t lNewHeight, std::int32_t lNewWidth) const
{
    if (pixels_.isNull())
        return nullptr;
    auto made = std::make_unique<cDIBSection>();
    if (!made->Create(lNewWidth, lNewHeight))
        return nullptr;
    if (lNewWidth == Width() && lNewHeight == Height())
        std::memcpy(made->pixels_.bits(), pixels_.constBits(), static_cast<std::size_t>(pixels_.sizeInBytes()));
    else
        StretchBilinear(*made);
    return made;
}

void cDIBSection::StretchBilinear(cDIBSection& destination) const
{
    const int sw = Width(), sh = Height();
    const int dw = destination.Width(), dh = destination.Height();
    const float xr = static_cast<float>(sw - 1) / static_cast<float>(dw);
    const float yr = static_cast<float>(sh - 1) / static_cast<float>(dh);
    const auto round = [](float v) { return std::nearbyint(v); }; // halves to even
    for (int i = 0; i < dh; ++i) {
        const float y = static_cast<float>(i) * yr;
        const int r = static_cast<int>(std::floor(y));
        const float fy = y - static_cast<float>(r);
        const std::uint8_t* top = pixels_.constScanLine(r);
        // A one-row source has no row below: its weight is 0, so the row
        // itself serves.
        const std::uint8_t* bottom = pixels_.constScanLine(std::min(r + 1, sh - 1));
        std::uint8_t* out = destination.pixels_.scanLine(i);
        for (int j = 0; j < dw; ++j) {
            const float x = xr * static_cast<float>(j);
            const int c = static_cast<int>(std::floor(x));
            const float fx = x - static_cast<float>(c);
            const int c1 = std::min(c + 1, sw - 1);
            for (int k = 0; k < 3; ++k) {
                const float left = round(top[3 * c + k] * (1.0f - fy) + bottom[3 * c + k] * fy);
                const float right = round(top[3 * c1 + k] * (1.0f - fy) + bottom[3 * c1 + k] * fy);
                const float v = round(left * (1.0f - fx) + right * fx);
                out[3 * j + k] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
            }
        }
    }
}

} // namespace mrv::client
