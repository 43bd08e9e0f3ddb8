#include "mrv/fennimore/MRV_FIDeinterlace.h"

#include <cstring>

namespace mrv::fennimore {
namespace {

// Smooths across lines in place: each line becomes a quarter of the line
// above, half of itself and a quarter of the line below (the picture's edge
// lines stand in for the missing neighbours).
void triangleFilter(std::uint8_t* plane, int pitch, int bytes, int lines, std::vector<std::uint8_t>& previous,
                    std::vector<std::uint8_t>& current)
{
    if (lines < 2)
        return;
    previous.assign(plane, plane + bytes); // original of the line above
    current.resize(static_cast<std::size_t>(bytes));
    for (int y = 0; y < lines; ++y) {
        std::uint8_t* line = plane + static_cast<std::ptrdiff_t>(y) * pitch;
        const std::uint8_t* below = y + 1 < lines ? line + pitch : line;
        std::memcpy(current.data(), line, static_cast<std::size_t>(bytes));
        for (int x = 0; x < bytes; ++x)
            line[x] = static_cast<std::uint8_t>((previous[static_cast<std::size_t>(x)] + 2 * current[static_cast<std::size_t>(x)] +
                                                 below[x] + 2) >> 2);
        previous.swap(current);
    }
}

} // namespace

int MRV_FIDeinterlace::Initialize(const FrameHeader* header)
{
    if (header == nullptr)
        return 1;
    const int c = static_cast<int>(header->biCompression);
    if (!IsSupportedColour(c) || header->biWidth <= 0 || header->biHeight <= 0)
        return 1;
    BaseVideoFilter::Initialize(header);
    _line = NaturalPitch(c, header->biWidth);
    const std::size_t size = c == IVD_COLOR_YV12
                                 ? static_cast<std::size_t>(header->biWidth) * header->biHeight * 3
                                 : static_cast<std::size_t>(_line) * header->biHeight * 2;
    _buffer.resize(size);
    return 0;
}

int MRV_FIDeinterlace::SetFilterProps(const void* /*props*/, int /*size*/)
{
    return 0;
}

int MRV_FIDeinterlace::Transform()
{
    if (!_enabled || _dest == nullptr || _buffer.empty())
        return 0;
    const int r = _line;
    const int h = height();
    const int w = width();
    std::uint8_t* buf = _buffer.data();
    // Second field (bottom half, on the even half-lines of pitch r) moves to
    // the odd half-lines; the first field is already on the even ones.
    for (int j = 0; j < h / 2; ++j)
        std::memmove(buf + static_cast<std::ptrdiff_t>(2 * j + 1) * r, buf + static_cast<std::ptrdiff_t>(h + 2 * j) * r,
                     static_cast<std::size_t>(r));
    std::uint8_t* chroma[2] = {nullptr, nullptr};
    std::vector<std::uint8_t>& compact = _compact;
    if (colour() == IVD_COLOR_YV12) {
        // Chroma planes as written (pitch w, h/2 lines) interleave into
        // compact planes of pitch w/2 after the luma.
        const std::size_t lumaIn = static_cast<std::size_t>(2) * w * h;
        const std::size_t planeIn = static_cast<std::size_t>(w) * (h / 2);
        const int cw = w / 2;
        const int ch = h / 2;
        compact.resize(static_cast<std::size_t>(cw) * ch * 2);
        for (int p = 0; p < 2; ++p) {
            const std::uint8_t* in = buf + lumaIn + p * planeIn;
            std::uint8_t* out = compact.data() + static_cast<std::size_t>(p) * cw * ch;
            for (int line = 0; line < ch; ++line) {
                const int target = line < ch / 2 ? 2 * line : 2 * (line - ch / 2) + 1;
                if (target < ch)
                    std::memcpy(out + static_cast<std::ptrdiff_t>(target) * cw, in + static_cast<std::ptrdiff_t>(line) * w,
                                static_cast<std::size_t>(cw));
            }
        }
        std::uint8_t* luma = buf;
        std::memcpy(luma + static_cast<std::size_t>(w) * h, compact.data(), compact.size());
        chroma[0] = luma + static_cast<std::size_t>(w) * h;
        chroma[1] = chroma[0] + static_cast<std::size_t>(cw) * ch;
    }
    triangleFilter(buf, r, r, h, _previous, _current);
    for (int y = 0; y < h; ++y)
        std::memcpy(_dest + static_cast<std::ptrdiff_t>(y) * _pitch, buf + static_cast<std::ptrdiff_t>(y) * r,
                    static_cast<std::size_t>(r));
    if (colour() == IVD_COLOR_YV12) {
        const int cw = w / 2;
        const int ch = h / 2;
        std::uint8_t* outPlanes[2] = {_dest + static_cast<std::ptrdiff_t>(_pitch) * h,
                                      _dest + static_cast<std::ptrdiff_t>(_pitch) * h +
                                          static_cast<std::ptrdiff_t>(_pitch / 2) * ch};
        for (int p = 0; p < 2; ++p)
            for (int y = 0; y < ch; ++y)
                std::memcpy(outPlanes[p] + static_cast<std::ptrdiff_t>(y) * (_pitch / 2),
                            chroma[p] + static_cast<std::ptrdiff_t>(y) * cw, static_cast<std::size_t>(cw));
    }
    return 0;
}

} // namespace mrv::fennimore
