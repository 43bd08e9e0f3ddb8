#include "mrv/fennimore/MRV_FITextOverlay.h"

#include "Luma.h"

#include <algorithm>
#include <cstring>

namespace mrv::fennimore {
namespace {

void maskedCopy(const std::uint8_t* src, int srcPitch, const std::uint8_t* mask, int maskPitch, std::uint8_t* dst,
                int dstPitch, int bytesPerPixel, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(y) * srcPitch;
        const std::uint8_t* m = mask + static_cast<std::ptrdiff_t>(y) * maskPitch;
        std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(y) * dstPitch;
        for (int x = 0; x < width; ++x)
            if (m[x] != 0)
                std::memcpy(d + x * bytesPerPixel, s + x * bytesPerPixel, static_cast<std::size_t>(bytesPerPixel));
    }
}

} // namespace

MRV_FITextOverlay::MRV_FITextOverlay() = default;
MRV_FITextOverlay::~MRV_FITextOverlay() = default;

MRV_FITextOverlay::MRV_FITextOverlay(const MRV_FITextOverlay& other) : BaseVideoFilter(other)
{
    _w = other._w;
    _h = other._h;
    _colour = other._colour;
    _props = other._props;
    _initialised = other._initialised;
    if (_initialised)
        InitFilter();
}

MRV_FITextOverlay& MRV_FITextOverlay::operator=(const MRV_FITextOverlay& other)
{
    if (this != &other) {
        BaseVideoFilter::operator=(other);
        _w = other._w;
        _h = other._h;
        _colour = other._colour;
        _props = other._props;
        _initialised = other._initialised;
        _boxes.clear();
        if (_initialised)
            InitFilter();
    }
    return *this;
}

int MRV_FITextOverlay::SetFilterProps(const void* props, int size)
{
    if (size <= 0 || props == nullptr)
        return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(props);
    _props.assign(bytes, bytes + size);
    if (_initialised)
        InitFilter();
    return 0;
}

int MRV_FITextOverlay::Initialize(const FrameHeader* header)
{
    if (header == nullptr || !IsSupportedColour(static_cast<int>(header->biCompression)))
        return 1;
    BaseVideoFilter::Initialize(header);
    _w = header->biWidth;
    _h = header->biHeight;
    _colour = static_cast<int>(header->biCompression);
    InitFilter();
    _initialised = true;
    return 0;
}

void MRV_FITextOverlay::InitFilter()
{
    _boxes.clear();
    if (_props.size() < 4)
        return;
    std::int32_t n = 0;
    std::memcpy(&n, _props.data(), 4);
    // Only the boxes the block really holds.
    const std::int64_t held = static_cast<std::int64_t>(_props.size() - 4) / static_cast<std::int64_t>(sizeof(TextBoxProps));
    n = static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, held));
    for (int k = 0; k < n; ++k) {
        TextBoxProps p;
        std::memcpy(&p, _props.data() + 4 + static_cast<std::size_t>(k) * sizeof p, sizeof p);
        const long long W = _w, H = _h;
        int x = static_cast<int>(p.left * W / 1000);
        int y = static_cast<int>(p.top * H / 1000);
        int w = static_cast<int>(p.width * W / 1000);
        int h = static_cast<int>(p.height * H / 1000);
        // Clipped to the frame.
        x = std::min(x, _w);
        y = std::min(y, _h);
        w = std::min(w, _w - x);
        h = std::min(h, _h - y);
        auto box = std::make_unique<TextRegion>(w, h);
        box->x = x;
        box->y = y;
        box->colour = _colour;
        box->background = p.background == -1 ? TextRegion::kKeyColour : static_cast<COLORREF>(p.background);
        box->textColour = p.textColour;
        box->fontSize = p.size;
        p.face[sizeof p.face - 1] = 0;
        const std::size_t faceLength = std::min<std::size_t>(std::strlen(p.face), 31);
        std::memcpy(box->face, p.face, faceLength);
        box->face[faceLength] = 0;
        box->bold = p.bold;
        box->italic = p.italic;
        p.text[sizeof p.text - 1] = 0;
        box->SetText(p.text);
        _boxes.push_back(std::move(box));
    }
}

int MRV_FITextOverlay::Transform()
{
    if (_dest == nullptr)
        return 0;
    for (const auto& b : _boxes) {
        if (b->width <= 0 || b->height <= 0)
            continue;
        switch (_colour) {
        case IVD_COLOR_RGB:
        case IVD_COLOR_BGR:
            maskedCopy(b->image.data(), b->stride, b->mask.data(), b->width,
                       _dest + static_cast<std::ptrdiff_t>(b->y) * _pitch + 3 * b->x, _pitch, 3, b->width, b->height);
            break;
        case IVD_COLOR_YUY2:
            maskedCopy(b->yuy2.data(), 2 * b->width, b->yuy2Mask.data(), 2 * b->width,
                       _dest + static_cast<std::ptrdiff_t>(b->y) * _pitch + 2 * b->x, _pitch, 1, 2 * b->width, b->height);
            break;
        case IVD_COLOR_YV12: {
            maskedCopy(b->yv12.data(), b->width, b->yv12Mask.data(), b->width,
                       _dest + static_cast<std::ptrdiff_t>(b->y) * _pitch + b->x, _pitch, 1, b->width, b->height);
            const int cw = b->width / 2;
            const int ch = b->height / 2;
            const std::size_t luma = static_cast<std::size_t>(b->width) * b->height;
            std::uint8_t* planes[2] = {detail::yv12Chroma1(_dest, _pitch, _h), detail::yv12Chroma2(_dest, _pitch, _h)};
            for (int p = 0; p < 2; ++p)
                maskedCopy(b->yv12.data() + luma + static_cast<std::size_t>(p) * cw * ch, cw,
                           b->yv12Mask.data() + luma + static_cast<std::size_t>(p) * cw * ch, cw,
                           planes[p] + static_cast<std::ptrdiff_t>(b->y / 2) * (_pitch / 2) + b->x / 2, _pitch / 2, 1, cw,
                           ch);
            break;
        }
        default:
            break;
        }
    }
    return 0;
}

} // namespace mrv::fennimore
