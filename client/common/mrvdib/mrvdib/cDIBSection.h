#pragma once
// The client's off-screen 24-bit picture whose pixel bytes are written in
// place: rows bottom-up (the last picture row first), blue, green, red per
// pixel, each row padded to 4 bytes. JPEG pictures decode straight into it
// (mIntelJPEGLibrary::DecodeJPEGBuffer); windows draw it with PaintPicture.
// The pixels live in a QImage whose first scan line is the picture's bottom
// row, so the bits pointer and the row distance are the bitmap's own.
#include "mrv/pesgrove/FrameHeader.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>

namespace mrv::client {

// The information header in front of a bitmap's pixels (its first 40 bytes
// are the bitmap information header, a colour entry follows).
using BITMAPINFOHEADER = mrv::pesgrove::FrameHeader;

// Bytes of one 24-bit row of `width` pixels in a bitmap: padded to 4.
constexpr std::int32_t BytesPerScanLine24(std::int32_t width) { return (width * 3 + 3) & ~3; }

class cDIBSection {
public:
    cDIBSection() = default;
    ~cDIBSection() { ClearUp(); }
    cDIBSection(const cDIBSection&) = delete;
    cDIBSection& operator=(const cDIBSection&) = delete;

    // Releases what the object holds, then makes a section of the size;
    // false (the object empty) for a size below 1 pixel, above
    // mrv::jpeg::kMaxPicturePixels, or one that cannot be had.
    bool Create(std::int32_t lWidth, std::int32_t lHeight);
    // Copies a picture in at its own size; nothing for a null picture.
    void CreateFromPicture(const QImage& picThis);
    // Copies from `source` at (lSrcLeft, lSrcTop) into the section at (0, 0);
    // a negative width or height stands for the section's own.
    void LoadPictureBlt(const QImage& source, std::int32_t lSrcLeft = 0, std::int32_t lSrcTop = 0,
                        std::int32_t lSrcWidth = -1, std::int32_t lSrcHeight = -1,
                        QPainter::CompositionMode eRop = QPainter::CompositionMode_Source);
    // Draws the section from (lSrcLeft, lSrcTop) unscaled at the destination;
    // a negative width or height stands for the section's own.
    void PaintPicture(QPainter& lhDC, std::int32_t lDestLeft = 0, std::int32_t lDestTop = 0,
                      std::int32_t lDestWidth = -1, std::int32_t lDestHeight = -1, std::int32_t lSrcLeft = 0,
                      std::int32_t lSrcTop = 0, QPainter::CompositionMode eRop = QPainter::CompositionMode_Source) const;
    // bAsDIB true: says a bitmap is the only way and returns false. Else puts
    // the picture on the clipboard; false without one.
    bool CopyToClipboard(bool bAsDIB) const;
    // Random pixels: grey ones, or ones without blue.
    void RandomiseBits(bool bGray);
    // A new section of the new size: a copy when the size is the same, else
    // bilinear resampling; nothing when the new one cannot be made.
    std::unique_ptr<cDIBSection> Resample(std::int32_t lNewHeight, std::int32_t lNewWidth) const;
    void ClearUp();

    std::int32_t Width() const { return header_.biWidth; }
    std::int32_t Height() const { return header_.biHeight; }
    std::int32_t BytesPerScanLine() const { return BytesPerScanLine24(header_.biWidth); }
    // The pixels (null when empty); the picture upright as a copy.
    const QImage* hDib() const { return pixels_.isNull() ? nullptr : &pixels_; }
    QImage Picture() const;
    std::uint8_t* DIBSectionBitsPtr() { return pixels_.isNull() ? nullptr : pixels_.bits(); }
    const std::uint8_t* DIBSectionBitsPtr() const { return pixels_.isNull() ? nullptr : pixels_.constBits(); }
    const BITMAPINFOHEADER* BitmapInfoHeaderOff() const { return &header_; }

private:
    bool CreateDIB(std::int32_t lWidth, std::int32_t lHeight);
    void StretchBilinear(cDIBSection& destination) const;

    BITMAPINFOHEADER header_;
    QImage pixels_; // scan line 0 is the picture's bottom row
};

} // namespace mrv::client
