#pragma once
// A bitmap handed over as bytes (a 40-byte information header, or one with
// a 4-byte colour entry, then the pixels) made into a picture that windows
// draw from: decoded frames (modMPEG4Dec::DecodeToDib) and regions of the
// camera control's picture for the zoom window. The picture is always held
// top-down: a positive height in the header is taken as rows in the order
// they come, as the pipeline sends them.
#include "mrvdib/cDIBSection.h"

#include <QByteArray>
#include <QImage>
#include <QVariant>

#include <cstddef>
#include <cstdint>

namespace mrv::client {

class CMRVM4Dib {
public:
    CMRVM4Dib() = default;
    ~CMRVM4Dib() { CleanUp(); }
    CMRVM4Dib(const CMRVM4Dib&) = delete;
    CMRVM4Dib& operator=(const CMRVM4Dib&) = delete;

    // The drawing surface the section is selected into. Callers call
    // CleanUp first; the argument is the surface it should suit (unused: all
    // surfaces here take the same pictures).
    void CreateDC(const void* compatibleWith = nullptr);
    // Empty on success, -1 when the bytes are no 24-bit picture whose
    // image size is its rows times its height (rows of width x 3 bytes, or
    // padded to 4 as in a bitmap file); a refused array leaves no section.
    QVariant CreateDIB(const QByteArray& array);
    void CleanUp();

    // Whether CreateDIB takes the bytes, without touching anything.
    static bool Accepts(const QByteArray& array);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // The surface to draw from: null without CreateDC; a null image until a
    // section is made.
    const QImage* hDC() const { return hasDC_ ? &section_ : nullptr; }
    std::uint8_t* ImagePtr() { return section_.isNull() ? nullptr : section_.bits(); }
    // Distance of the rows ImagePtr points to (3 bytes a pixel, padded to 4).
    std::ptrdiff_t BytesPerLine() const { return section_.isNull() ? 0 : section_.bytesPerLine(); }
    const BITMAPINFOHEADER* BitmapInfoHeaderOff() const { return &header_; }

private:
    BITMAPINFOHEADER header_; // the information header and its colour entry
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool hasDC_ = false;
    QImage section_;
};

} // namespace mrv::client
