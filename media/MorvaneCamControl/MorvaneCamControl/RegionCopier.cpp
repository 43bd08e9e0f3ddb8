/*
 * Cuts a region out of a decoded picture as packed 24-bit pixels. region() fits the request to the
 * picture, blank() builds the header and zeroed pixels, and copy() writes the pixels from the
 * address it is given, adding no header offset of its own.
 */
#include "MorvaneCamControl/RegionCopier.h"

#include "mrv/pesgrove/Pesgrove.h"
#include "mrv/pesgrove/Snapshot.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace mrv::camctrl {

namespace pes = mrv::pesgrove;

namespace {

// The bytes of one line of a picture (of its luma, for YV12).
int lineBytes(int colour, int width)
{
    // The default covers grey and YV12 luma, one byte a pixel; an unknown code passes too and is
    // turned away in copy().
    switch (colour) {
    case pes::kColourRGB:
    case pes::kColourBGR: return 3 * width;
    case pes::kColourRGB32:
    case pes::kColourBGR32: return 4 * width;
    case pes::kColourYUY2: return 2 * width;
    default: return width;
    }
}

} // namespace

RegionCopier::RegionCopier(const pes::FrameHeader& picture)
    : picture_(picture), colour_(static_cast<int>(picture.biCompression)), width_(picture.biWidth),
      height_(std::abs(picture.biHeight))
{
}

Region RegionCopier::region(int left, int top, int width, int height) const
{
    return ReadOutRegion(left, top, width, height, width_, height_);
}

QByteArray RegionCopier::blank(const Region& r) const
{
    // Lines carry no padding: a 3 by 2 region takes 18 bytes of pixels after the 44 of the header,
    // 62 in all.
    const std::size_t pixels = static_cast<std::size_t>(r.width) * r.height * 3;
    QByteArray out(static_cast<qsizetype>(kHeaderBytes + pixels), '\0');
    pes::FrameHeader h = picture_;
    h.biWidth = r.width;
    h.biHeight = r.height;
    h.biBitCount = 24;
    h.biCompression = 0;
    h.biSizeImage = static_cast<std::uint32_t>(pixels);
    std::memcpy(out.data(), &h, sizeof h);
    return out;
}

bool RegionCopier::readable(bool intermediate) const
{
    return !intermediate ||
           (colour_ != pes::kColourRGB32 && colour_ != pes::kColourBGR32 && colour_ != pes::kColourGray);
}

void RegionCopier::copy(const std::uint8_t* src, int pitch, const Region& r, std::uint8_t* out) const
{
    // The region is checked against the picture and the pitch against a full line, because the
    // loops below index the buffer unchecked.
    if (!src || r.left < 0 || r.top < 0 || r.width < 0 || r.height < 0 || r.left + r.width > width_ ||
        r.top + r.height > height_ || pitch < lineBytes(colour_, width_))
        return;
    const std::size_t line = static_cast<std::size_t>(r.width) * 3;
    if (colour_ == pes::kColourYUY2 || colour_ == pes::kColourYV12) {
        // Converted at the buffer's width, so that its lines are whole.
        const int width = colour_ == pes::kColourYUY2 ? pitch / 2 : pitch;
        std::vector<std::uint8_t> bgr;
        if (!pes::YuvToBgr24(src, colour_, width, height_, pitch, bgr))
            return;
        // Rows step by the converted width, not the picture's: with YV12, pitch 704, left 8 and
        // top 2, copying starts at (2 * 704 + 8) * 3 = 4248.
        for (int y = 0; y < r.height; ++y)
            std::memcpy(out + y * line, bgr.data() + (static_cast<std::size_t>(r.top + y) * width + r.left) * 3, line);
        return;
    }
    int bytes = 0;
    // RGB and BGR codes differ in nothing here: their bytes are copied in stored order, without a
    // swap.
    switch (colour_) {
    case pes::kColourRGB:
    case pes::kColourBGR: bytes = 3; break;
    case pes::kColourRGB32:
    case pes::kColourBGR32: bytes = 4; break;
    case pes::kColourGray: bytes = 1; break;
    default: return;
    }
    for (int y = 0; y < r.height; ++y) {
        const std::uint8_t* s =
            src + static_cast<std::size_t>(r.top + y) * pitch + static_cast<std::size_t>(r.left) * bytes;
        std::uint8_t* o = out + y * line;
        for (int x = 0; x < r.width; ++x, s += bytes, o += 3) {
            // Grey is repeated into all three bytes; of a 4-byte pixel the fourth is dropped.
            if (bytes == 1)
                o[0] = o[1] = o[2] = s[0];
            else
                std::memcpy(o, s, 3);
        }
    }
}

} // namespace mrv::camctrl
