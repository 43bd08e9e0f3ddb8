/*
 * Enlarges a chosen rectangle of the picture to fill the whole frame, in place. SetFilterProps
 * checks and stores the rectangle, and Transform compares it with the current picture size on each
 * call, so settings and format can change in either order. Each colour layout is resized into
 * _scratch at full picture size and then copied back over _dest; the detour is needed because
 * source and result overlap in the frame.
 */
#include "mrv/fennimore/MRV_FIDigitalZoom.h"

#include "Luma.h"
#include "Resize.h"

#include <cstring>

namespace mrv::fennimore {
namespace {

// Any mode other than 1 and 2 ends up as cubic; Transform has already returned for mode 0.
int interpolationOf(int mode)
{
    return mode == 1 ? detail::kNearest : mode == 2 ? detail::kLinear : detail::kCubic;
}

} // namespace

int MRV_FIDigitalZoom::SetFilterProps(const void* props, int size)
{
    // A block of the wrong size is ignored with a result of 0 and the earlier zoom stays; only a
    // block of the right size with a bad value gives 1.
    if (props == nullptr || size != static_cast<int>(sizeof(ZoomProps)))
        return 0;
    ZoomProps z;
    std::memcpy(&z, props, sizeof z);
    if (z.x < 0 || z.y < 0 || z.width < 0 || z.height < 0 || z.mode < 0 || z.mode > 3)
        return 1;
    // A width that divides by 4 and an even height keep the halved chroma sizes whole. A width of
    // 3 becomes 0, which Transform treats as no zoom.
    z.width -= z.width % 4;
    z.height -= z.height % 2;
    _zoom = z;
    return 0;
}

int MRV_FIDigitalZoom::Initialize(const FrameHeader* header)
{
    if (header == nullptr || !IsSupportedColour(static_cast<int>(header->biCompression)))
        return 1;
    BaseVideoFilter::Initialize(header);
    _scratch.clear();
    _scratch.shrink_to_fit();
    return 0;
}

int MRV_FIDigitalZoom::Transform()
{
    const ZoomProps z = _zoom;
    const long long W = width();
    const long long H = height();
    // The sums are made in 64 bits, so a large x plus a large width cannot wrap round and pass the
    // test. The rectangle is compared with the picture only here; one that does not fit leaves the
    // frame as it is.
    if (_dest == nullptr || z.mode == 0 || z.width == 0 || z.height == 0 || z.x + static_cast<long long>(z.width) > W ||
        z.y + static_cast<long long>(z.height) > H)
        return 0;
    const int w = static_cast<int>(W);
    const int h = static_cast<int>(H);
    const int interp = interpolationOf(z.mode);
    switch (colour()) {
    case IVD_COLOR_RGB:
    case IVD_COLOR_BGR: {
        _scratch.resize(static_cast<std::size_t>(w) * h * 3);
        detail::resizeRect(_dest + static_cast<std::ptrdiff_t>(z.y) * _pitch + z.x * 3, _pitch, 3, z.width, z.height,
                           _scratch.data(), w * 3, w, h, interp);
        for (int y = 0; y < h; ++y)
            std::memcpy(_dest + static_cast<std::ptrdiff_t>(y) * _pitch, _scratch.data() + static_cast<std::size_t>(y) * w * 3,
                        static_cast<std::size_t>(w) * 3);
        break;
    }
    case IVD_COLOR_YUY2: {
        // Planes Y (w x h), U and V (w/2 x h), then their zoomed copies.
        const std::size_t lumaSize = static_cast<std::size_t>(w) * h;
        const std::size_t chromaSize = static_cast<std::size_t>(w / 2) * h;
        // Room for both sets of planes: at 640 x 480 one set takes 307200 + 2 * 153600 = 614400
        // bytes, and the buffer holds 1228800.
        _scratch.resize(2 * (lumaSize + 2 * chromaSize));
        std::uint8_t* y = _scratch.data();
        std::uint8_t* u = y + lumaSize;
        std::uint8_t* v = u + chromaSize;
        std::uint8_t* zy = v + chromaSize;
        std::uint8_t* zu = zy + lumaSize;
        std::uint8_t* zv = zu + chromaSize;
        for (int line = 0; line < h; ++line) {
            const std::uint8_t* in = _dest + static_cast<std::ptrdiff_t>(line) * _pitch;
            for (int j = 0; j < w / 2; ++j) {
                y[line * w + 2 * j] = in[4 * j];
                u[line * (w / 2) + j] = in[4 * j + 1];
                y[line * w + 2 * j + 1] = in[4 * j + 2];
                v[line * (w / 2) + j] = in[4 * j + 3];
            }
        }
        detail::resizeRect(y + static_cast<std::ptrdiff_t>(z.y) * w + z.x, w, 1, z.width, z.height, zy, w, w, h, interp);
        // Chroma has half the columns but all the lines, so only x and width are halved. With x =
        // 5 the chroma starts at sample 2, the one shared by pixels 4 and 5.
        const int cx = z.x / 2;
        const int cw = z.width / 2;
        detail::resizeRect(u + static_cast<std::ptrdiff_t>(z.y) * (w / 2) + cx, w / 2, 1, cw, z.height, zu, w / 2, w / 2,
                           h, interp);
        detail::resizeRect(v + static_cast<std::ptrdiff_t>(z.y) * (w / 2) + cx, w / 2, 1, cw, z.height, zv, w / 2, w / 2,
                           h, interp);
        for (int line = 0; line < h; ++line) {
            std::uint8_t* out = _dest + static_cast<std::ptrdiff_t>(line) * _pitch;
            for (int j = 0; j < w / 2; ++j) {
                out[4 * j] = zy[line * w + 2 * j];
                out[4 * j + 1] = zu[line * (w / 2) + j];
                out[4 * j + 2] = zy[line * w + 2 * j + 1];
                out[4 * j + 3] = zv[line * (w / 2) + j];
            }
        }
        break;
    }
    case IVD_COLOR_YV12: {
        const int cw = w / 2;
        const int ch = h / 2;
        _scratch.resize(static_cast<std::size_t>(w) * h + 2 * static_cast<std::size_t>(cw) * ch);
        std::uint8_t* zy = _scratch.data();
        std::uint8_t* zc[2] = {zy + static_cast<std::size_t>(w) * h, zy + static_cast<std::size_t>(w) * h + static_cast<std::size_t>(cw) * ch};
        detail::resizeRect(_dest + static_cast<std::ptrdiff_t>(z.y) * _pitch + z.x, _pitch, 1, z.width, z.height, zy, w, w,
                           h, interp);
        std::uint8_t* planes[2] = {detail::yv12Chroma1(_dest, _pitch, h), detail::yv12Chroma2(_dest, _pitch, h)};
        // Both chroma planes use half the luma pitch, and the rectangle is halved in both
        // directions.
        const int cp = _pitch / 2;
        for (int p = 0; p < 2; ++p)
            detail::resizeRect(planes[p] + static_cast<std::ptrdiff_t>(z.y / 2) * cp + z.x / 2, cp, 1, z.width / 2,
                               z.height / 2, zc[p], cw, cw, ch, interp);
        for (int line = 0; line < h; ++line)
            std::memcpy(_dest + static_cast<std::ptrdiff_t>(line) * _pitch, zy + static_cast<std::size_t>(line) * w,
                        static_cast<std::size_t>(w));
        for (int p = 0; p < 2; ++p)
            for (int line = 0; line < ch; ++line)
                std::memcpy(planes[p] + static_cast<std::ptrdiff_t>(line) * cp, zc[p] + static_cast<std::size_t>(line) * cw,
                            static_cast<std::size_t>(cw));
        break;
    }
    default:
        break;
    }
    return 0;
}

} // namespace mrv::fennimore
