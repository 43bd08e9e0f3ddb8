#include "mrvdib/CMRVM4Dib.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace mrv::client {
namespace {

struct Layout {
    BITMAPINFOHEADER header;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t imageSize = 0;
    std::int64_t pitch = 0;
    qsizetype headerLength = 0;
};

// The picture the bytes describe, or false. The header's image size is
// what gets copied, so it must be exactly the rows the section holds: a
// larger one would write past them, a smaller one leave them half made.
bool layoutOf(const QByteArray& array, Layout& out)
{
    if (array.size() < 40)
        return false;
    std::memcpy(static_cast<void*>(&out.header), array.constData(), 40);
    const BITMAPINFOHEADER& h = out.header;
    if (h.biBitCount != 24 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<std::int32_t>::min())
        return false;
    out.width = h.biWidth;
    out.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const std::int64_t packed = std::int64_t{out.width} * 3;
    const std::int64_t padded = (packed + 3) & ~std::int64_t{3};
    out.imageSize = h.biSizeImage == 0 ? packed * out.height : std::int64_t{h.biSizeImage};
    out.headerLength = array.size() - out.imageSize;
    if (out.headerLength != 40 && out.headerLength != 44)
        return false;
    if (out.imageSize == packed * out.height)
        out.pitch = packed;
    else if (out.imageSize == padded * out.height)
        out.pitch = padded;
    else
        return false;
    return true;
}

} // namespace

void CMRVM4Dib::CreateDC(const void*)
{
    hasDC_ = true;
}

bool CMRVM4Dib::Accepts(const QByteArray& array)
{
    Layout layout;
    return layoutOf(array, layout);
}

QVariant CMRVM4Dib::CreateDIB(const QByteArray& array)
{
    header_ = BITMAPINFOHEADER{};
    std::memcpy(static_cast<void*>(&header_), array.constData(),
                std::min<std::size_t>(sizeof header_, static_cast<std::size_t>(array.size())));
    Layout layout;
    if (!layoutOf(array, layout)) {
        section_ = QImage();
        width_ = height_ = 0;
        return -1;
    }
    // Held top-down: a positive height is made negative and the rows are
    // taken in the order they come.
    width_ = layout.width;
    height_ = layout.height;
    header_.biHeight = -height_;
    header_.biSizeImage = static_cast<std::uint32_t>(layout.imageSize);
    QImage made(width_, height_, QImage::Format_BGR888);
    if (made.isNull()) {
        section_ = QImage();
        width_ = height_ = 0;
        return -1;
    }
    const char* pixels = array.constData() + layout.headerLength;
    if (layout.pitch == made.bytesPerLine()) {
        std::memcpy(made.bits(), pixels, static_cast<std::size_t>(layout.imageSize));
    } else {
        for (int row = 0; row < height_; ++row)
            std::memcpy(made.scanLine(row), pixels + layout.pitch * row, static_cast<std::size_t>(width_) * 3);
    }
    section_ = std::move(made);
    return {};
}

void CMRVM4Dib::CleanUp()
{
    section_ = QImage();
    hasDC_ = false;
}

} // namespace mrv::client
