/*
 * Turns a picture that holds a fisheye circle into four flat views, one per quadrant, with a small
 * copy of the circle in the middle. Transform gathers the frame into tight planes in _src, samples
 * them through coordinate maps into _out, lays the inset on top and writes the result back. The
 * maps are made by build, and only when SetFilterProps or Initialize has set _rebuild. It runs
 * inside Transform, after the gathering, because the inset is cut from _src. planesOf fixes the
 * plane order and offsets that _src and _out share.
 */
#include "mrv/fennimore/MRV_FIHemispheric.h"

#include "Luma.h"
#include "Resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mrv::fennimore {
namespace {

constexpr double kPi = 3.141592653589793;

// One plane of a picture: packed 24-bit (3 channels), or one of the YUY2 or
// YV12 planes.
struct Plane {
    int w = 0, h = 0, channels = 1;
    std::size_t offset = 0; // in the working buffers
    int chromaIndex = -1;   // -1 luma/packed, 0 first chroma, 1 second
};

// Lists the planes in the order in which they lie in the buffers, without gaps. A 640 x 480 YV12
// picture gives luma at 0 and two 320 x 240 chroma planes at 307200 and 384000.
std::vector<Plane> planesOf(int colour, int W, int H)
{
    std::vector<Plane> p;
    if (colour == IVD_COLOR_RGB || colour == IVD_COLOR_BGR) {
        p.push_back({W, H, 3, 0, -1});
    } else {
        const int cw = W / 2;
        const int ch = colour == IVD_COLOR_YUY2 ? H : H / 2;
        const std::size_t luma = static_cast<std::size_t>(W) * H;
        p.push_back({W, H, 1, 0, -1});
        p.push_back({cw, ch, 1, luma, 0});
        p.push_back({cw, ch, 1, luma + static_cast<std::size_t>(cw) * ch, 1});
    }
    return p;
}

std::size_t bytesOf(const std::vector<Plane>& planes)
{
    // The end of the last plane is the total size. The list must not be empty; planesOf gives at
    // least one plane.
    const Plane& last = planes.back();
    return last.offset + static_cast<std::size_t>(last.w) * last.h * last.channels;
}

// Cubic resize of a float map (Catmull-Rom, edges repeated); dst(x) samples
// src(x / factor).
void resizeMap(const std::vector<float>& src, int sw, int sh, std::vector<float>& dst, int dw, int dh, double fx,
               double fy)
{
    dst.assign(static_cast<std::size_t>(dw) * dh, 0.0f);
    auto at = [&](int x, int y) {
        return src[static_cast<std::size_t>(std::clamp(y, 0, sh - 1)) * sw + std::clamp(x, 0, sw - 1)];
    };
    // Weights for the four samples round a point at fraction t; they add up to 1. At t = 0 they
    // are 0, 1, 0, 0, so grid points come through unchanged, and at t = 0.5 they are -0.0625,
    // 0.5625, 0.5625, -0.0625.
    auto weights = [](double t, double w[4]) {
        const double t2 = t * t, t3 = t2 * t;
        w[0] = -0.5 * t3 + t2 - 0.5 * t;
        w[1] = 1.5 * t3 - 2.5 * t2 + 1.0;
        w[2] = -1.5 * t3 + 2.0 * t2 + 0.5 * t;
        w[3] = 0.5 * t3 - 0.5 * t2;
    };
    for (int y = 0; y < dh; ++y) {
        const double ys = y / fy;
        const int y0 = static_cast<int>(std::floor(ys));
        double wy[4];
        weights(ys - y0, wy);
        for (int x = 0; x < dw; ++x) {
            const double xs = x / fx;
            const int x0 = static_cast<int>(std::floor(xs));
            double wx[4];
            weights(xs - x0, wx);
            double v = 0;
            for (int j = 0; j < 4; ++j) {
                double row = 0;
                for (int i = 0; i < 4; ++i)
                    row += wx[i] * at(x0 - 1 + i, y0 - 1 + j);
                v += wy[j] * row;
            }
            dst[static_cast<std::size_t>(y) * dw + x] = static_cast<float>(v);
        }
    }
}

} // namespace

MRV_FIHemispheric::MRV_FIHemispheric() = default;

int MRV_FIHemispheric::SetFilterProps(const void* props, int size)
{
    if (props == nullptr || size != static_cast<int>(sizeof(HemisphericProps)))
        return 0;
    HemisphericProps p;
    std::memcpy(&p, props, sizeof p);
    auto fovOk = [](float f) { return std::isfinite(f) && f >= 0.0f && f < 180.0f; };
    // k divides the picture height in build, so it must be positive. A field of view of 0 is
    // allowed and makes build derive it from the other one. NaN and infinity are refused, as they
    // would spread through the maps.
    if (p.mode < 0 || p.mode > 2 || !std::isfinite(p.k) || p.k <= 0.0f || !fovOk(p.hfov) || !fovOk(p.vfov) ||
        !std::isfinite(p.pan) || !std::isfinite(p.tilt))
        return 1;
    _props = p;
    _rebuild = true;
    return 0;
}

int MRV_FIHemispheric::Initialize(const FrameHeader* header)
{
    if (header == nullptr || !IsSupportedColour(static_cast<int>(header->biCompression)))
        return 1;
    BaseVideoFilter::Initialize(header);
    _W = header->biWidth;
    _H = header->biHeight;
    for (int v = 0; v < 4; ++v) {
        _mapX[v].clear();
        _mapY[v].clear();
        _cmapX[v].clear();
        _cmapY[v].clear();
    }
    _out.clear();
    _inset.clear();
    _insetMask.clear();
    // Transform looks at this flag before it indexes the maps, which are empty from here until
    // build succeeds.
    _built = false;
    // The props are kept as given, so the views come back for the new format.
    _rebuild = true;
    return 0;
}

// Computes the inset, its mask and the maps for the current settings and size; _src must already
// hold a gathered frame. The early returns come before any member is changed, so after new
// settings that cannot be built the earlier views stay in use, while after Initialize the frame
// passes through unchanged.
bool MRV_FIHemispheric::build()
{
    const int W = _W, H = _H;
    const float k = _props.k;
    // One grid step covers scale pixels of a view: a width of 640 gives 2, and with H = 480 a grid
    // of 160 by 120 nodes for the 320 by 240 pixels of a quadrant.
    const int scale = (W / 2) / 160;
    if (scale <= 0 || H < 16)
        return false; // narrower than 320 pixels: no grid
    // The circle's diameter in pixels: with H = 480, k = 1 gives 480 and k = 1.5 gives 320.
    const int m = static_cast<int>(static_cast<float>(H) / k);
    if (m <= 0)
        return false;
    _iw = (m / 16) * 4;
    _ih = (H / 16) * 4;
    const auto planes = planesOf(colour(), W, H);

    // Inset: the circle's square, a quarter of its size, per plane.
    const int srcX = std::max(0, (W - m) / 2);
    const int srcW = std::min(m, W);
    std::size_t insetBytes = 0;
    // markInset and Transform repeat this size formula and must stay in step with it, since they
    // find each plane of the inset by adding up these sizes.
    for (const Plane& p : planes)
        insetBytes += static_cast<std::size_t>(_iw * p.w / W) * (_ih * p.h / H) * p.channels;
    _inset.assign(insetBytes, 0);
    _insetMask.assign(insetBytes, 0);
    std::size_t off = 0;
    for (const Plane& p : planes) {
        const int iw = _iw * p.w / W, ih = _ih * p.h / H;
        detail::resizeRect(_src.data() + p.offset + static_cast<std::size_t>(srcX * p.w / W) * p.channels,
                           p.w * p.channels, p.channels, std::max(1, srcW * p.w / W), p.h, _inset.data() + off,
                           iw * p.channels, iw, ih, detail::kLinear);
        for (int y = 0; y < ih; ++y)
            for (int x = 0; x < iw; ++x) {
                // The luma decision at the matching luma pixel.
                const int lx = x * W / p.w, ly = y * H / p.h;
                const double dx = std::abs(_iw / 2 - lx), dy = std::abs(_ih / 2 - ly);
                // For an inset 120 wide the circle has a radius of 0.95 * 60 = 57, a little inside
                // the border of the copied square.
                const bool inside = std::sqrt(dx * dx + dy * dy) <= 0.95 * (_iw / 2);
                for (int c = 0; c < p.channels; ++c)
                    _insetMask[off + (static_cast<std::size_t>(y) * iw + x) * p.channels + c] = inside ? 255 : 0;
            }
        off += static_cast<std::size_t>(iw) * ih * p.channels;
    }

    // Coarse grid.
    _S = (W / 2) / scale;
    _G = (H / 2) / scale;
    std::vector<float> cx[4], cy[4];
    for (int v = 0; v < 4; ++v) {
        cx[v].assign(static_cast<std::size_t>(_S) * _G, -1.0f);
        cy[v].assign(static_cast<std::size_t>(_S) * _G, -1.0f);
    }
    float hdeg = _props.hfov, vdeg = _props.vfov;
    // A missing angle follows the aspect ratio: 45 degrees vertical at 640 x 480 gives 60
    // horizontal. Transform has already returned when both are 0.
    if (hdeg == 0.0f)
        hdeg = vdeg * static_cast<float>(W) / static_cast<float>(H);
    if (vdeg == 0.0f)
        vdeg = static_cast<float>(H) * hdeg / static_cast<float>(W);
    _builtH = hdeg;
    _builtV = vdeg;
    const float pi = static_cast<float>(kPi);
    // Turns pan into an angle counted anticlockwise from the right, the sense used for sx and sy
    // below. Pan 0 gives 90 degrees, so view 0 looks towards the top of the picture, and a growing
    // pan turns it clockwise.
    const float p = (90.0f - _props.pan) * pi / 180.0f;
    const float t = _props.tilt * pi / 180.0f;
    const float h = hdeg * pi / 180.0f;
    const float f = vdeg * pi / 180.0f;
    const float diameter = static_cast<float>(H) / k;
    // Marks on the inset the point a view samples, so that the border nodes outline each view's
    // area. View 0 gets a colour of its own, the other three black. With W = 640 and m = 480, the
    // point (320, 120) lands at ((320 - 80) / 4, 120 / 4) = (60, 30). The clamps keep points
    // outside the circle's square within the buffer.
    auto markInset = [&](float sx, float sy, int view) {
        off = 0;
        for (const Plane& pl : planes) {
            const int iw = _iw * pl.w / W, ih = _ih * pl.h / H;
            int ix = static_cast<int>(sx - static_cast<float>(W - m) / 2.0f) / 4;
            int iy = static_cast<int>(sy) / 4;
            ix = std::clamp(ix * pl.w / W, 0, std::max(0, iw - 1));
            iy = std::clamp(iy * pl.h / H, 0, std::max(0, ih - 1));
            std::uint8_t* px = _inset.data() + off + (static_cast<std::size_t>(iy) * iw + ix) * pl.channels;
            if (iw > 0 && ih > 0) {
                if (pl.channels == 3) {
                    px[0] = 0;
                    px[1] = 0;
                    px[2] = view == 0 ? 255 : 0;
                } else if (pl.chromaIndex < 0) {
                    px[0] = view == 0 ? 81 : 0;
                } else {
                    px[0] = view == 0 ? (pl.chromaIndex == 0 ? 240 : 90) : 128;
                }
            }
            off += static_cast<std::size_t>(iw) * ih * pl.channels;
        }
    };
    for (int r = 0; r < _G; ++r) {
        const float rf = static_cast<float>(r);
        // The ray's vertical angle from the middle of the view: -f / 2 in the first row, 0 in the
        // middle one.
        const float psi = rf * f / static_cast<float>(_G) - f / 2.0f;
        float T = std::tan(pi / 2.0f - t - f / 2.0f + rf * f / static_cast<float>(_G));
        // T is the tangent of 90 degrees - tilt + psi and grows without bound as the ray nears the
        // axis, hence the limit.
        if (std::fabs(T) > 1000.0f)
            T = std::copysign(1000.0f, T);
        for (int c = 0; c < _S; ++c) {
            const float a = h / 2.0f - static_cast<float>(c) * h / static_cast<float>(_S);
            const float b = std::atan(std::tan(a) * std::cos(psi));
            float s = std::cos(b) * std::sin(pi / 2.0f - (t - psi));
            if (std::fabs(s) > 1.0f)
                s = std::copysign(1.0f, s);
            const float g = std::asin(s);
            float q = std::tan(g) / T;
            // Rounding or the limited T can push q past 1, where acos would return NaN.
            if (std::fabs(q) > 1.0f)
                q = std::copysign(1.0f, q);
            float d = std::acos(q);
            // acos loses the side: columns right of the centre have a negative a and must turn the
            // other way.
            if (a < 0)
                d = -d;
            const float X = p + d;
            // The angle between the ray and the optical axis. In the middle column it comes out as
            // tilt - psi; a ray straight along the axis is set to 0, since the limited T would
            // leave a small remainder.
            const float theta = (std::fabs(T) == 1000.0f && std::fabs(X - p) < 1e-6f)
                                    ? 0.0f
                                    : pi / 2.0f - std::atan(std::cos(X - p) * T);
            // The distance from the centre grows in proportion to theta, and 90 degrees reaches
            // the rim. With W = 640, H = 480, k = 1, tilt 45 and pan 0, the middle of view 0 has
            // rho = 480 * 45 / 180 = 120 and samples (320, 120).
            const float rho = diameter * theta / pi;
            const bool border = r < 2 || r >= _G - 2 || c < 2 || c >= _S - 2;
            for (int v = 0; v < 4; ++v) {
                // Each further view looks 90 degrees clockwise of the one before; the rest of the
                // geometry is shared.
                const float az = X - static_cast<float>(v) * pi / 2.0f;
                const float sx = static_cast<float>(W) / 2.0f + rho * std::cos(az);
                const float sy = static_cast<float>(H) / 2.0f - rho * std::sin(az);
                // Mode 2 fills the grid from the far corner, which turns every view by 180
                // degrees.
                const std::size_t at = _props.mode == 2 ? static_cast<std::size_t>(_G - 1 - r) * _S + (_S - 1 - c)
                                                        : static_cast<std::size_t>(r) * _S + c;
                cx[v][at] = sx;
                cy[v][at] = sy;
                if (border)
                    markInset(sx, sy, v);
            }
        }
    }
    // Full-size maps, and chroma maps at the chroma planes' quadrant size.
    for (int v = 0; v < 4; ++v) {
        resizeMap(cx[v], _S, _G, _mapX[v], W / 2, H / 2, scale, scale);
        resizeMap(cy[v], _S, _G, _mapY[v], W / 2, H / 2, scale, scale);
        if (planes.size() > 1) {
            const Plane& cp = planes[1];
            _cmapW = cp.w / 2;
            _cmapH = cp.h / 2;
            const double fx = static_cast<double>(scale) / 2.0;
            // The grid step in chroma samples: at scale 2 it is 1 across; down, it is 2 for YUY2,
            // where _cmapH is H / 2, and 1 for YV12, where it is H / 4.
            const double fy = static_cast<double>(scale) * _cmapH / (H / 2);
            resizeMap(cx[v], _S, _G, _cmapX[v], _cmapW, _cmapH, fx, fy);
            resizeMap(cy[v], _S, _G, _cmapY[v], _cmapW, _cmapH, fx, fy);
            // The grid holds luma positions, so they are halved wherever the chroma plane is: x in
            // both layouts, y only in YV12.
            for (float& x : _cmapX[v])
                x *= 0.5f;
            if (colour() == IVD_COLOR_YV12)
                for (float& y : _cmapY[v])
                    y *= 0.5f;
        }
    }
    _built = true;
    return true;
}

int MRV_FIHemispheric::Transform()
{
    if (_dest == nullptr || _props.mode == 0 || (_props.hfov == 0.0f && _props.vfov == 0.0f))
        return 0;
    const int W = _W, H = _H;
    const auto planes = planesOf(colour(), W, H);
    // Gather the frame into planes.
    _src.resize(bytesOf(planes));
    const int c = colour();
    if (c == IVD_COLOR_RGB || c == IVD_COLOR_BGR) {
        for (int y = 0; y < H; ++y)
            std::memcpy(_src.data() + static_cast<std::size_t>(y) * W * 3, _dest + static_cast<std::ptrdiff_t>(y) * _pitch,
                        static_cast<std::size_t>(W) * 3);
    } else if (c == IVD_COLOR_YUY2) {
        for (int y = 0; y < H; ++y) {
            const std::uint8_t* in = _dest + static_cast<std::ptrdiff_t>(y) * _pitch;
            for (int j = 0; j < W / 2; ++j) {
                _src[static_cast<std::size_t>(y) * W + 2 * j] = in[4 * j];
                _src[static_cast<std::size_t>(y) * W + 2 * j + 1] = in[4 * j + 2];
                _src[planes[1].offset + static_cast<std::size_t>(y) * (W / 2) + j] = in[4 * j + 1];
                _src[planes[2].offset + static_cast<std::size_t>(y) * (W / 2) + j] = in[4 * j + 3];
            }
        }
    } else {
        const std::uint8_t* chroma[2] = {detail::yv12Chroma1(_dest, _pitch, H), detail::yv12Chroma2(_dest, _pitch, H)};
        for (int y = 0; y < H; ++y)
            std::memcpy(_src.data() + static_cast<std::size_t>(y) * W, _dest + static_cast<std::ptrdiff_t>(y) * _pitch,
                        static_cast<std::size_t>(W));
        for (int p = 0; p < 2; ++p)
            for (int y = 0; y < H / 2; ++y)
                std::memcpy(_src.data() + planes[1 + p].offset + static_cast<std::size_t>(y) * (W / 2),
                            chroma[p] + static_cast<std::ptrdiff_t>(y) * (_pitch / 2), static_cast<std::size_t>(W / 2));
    }
    if (_rebuild) {
        // Cleared first, so a build that fails is not tried again on every frame but waits for new
        // settings or Initialize. The inset also dates from this moment; later frames reuse it.
        _rebuild = false;
        build();
    }
    if (!_built)
        return 0;

    // Cleared output, four remapped quadrants.
    _out.assign(_src.size(), 0);
    // Chroma 128 is neutral; with luma 0 it makes the pixels that no view fills black.
    for (std::size_t p = 1; p < planes.size(); ++p)
        std::fill(_out.begin() + static_cast<std::ptrdiff_t>(planes[p].offset),
                  _out.begin() + static_cast<std::ptrdiff_t>(planes[p].offset + static_cast<std::size_t>(planes[p].w) * planes[p].h),
                  128);
    for (const Plane& pl : planes) {
        const bool chroma = pl.chromaIndex >= 0;
        const int mw = chroma ? _cmapW : W / 2;
        const int mh = chroma ? _cmapH : H / 2;
        const std::uint8_t* src = _src.data() + pl.offset;
        std::uint8_t* out = _out.data() + pl.offset;
        for (int v = 0; v < 4; ++v) {
            const auto& mx = chroma ? _cmapX[v] : _mapX[v];
            const auto& my = chroma ? _cmapY[v] : _mapY[v];
            // Views 0 to 3 go clockwise: top left, top right, bottom right, bottom left.
            const int ox = (v == 1 || v == 2) ? pl.w / 2 : 0;
            const int oy = (v >= 2) ? pl.h / 2 : 0;
            for (int y = 0; y < mh; ++y)
                for (int x = 0; x < mw; ++x) {
                    const float sx = mx[static_cast<std::size_t>(y) * mw + x];
                    const float sy = my[static_cast<std::size_t>(y) * mw + x];
                    // Points outside the picture keep the cleared value. The test is negated so
                    // that a NaN coordinate is skipped as well.
                    if (!(sx >= 0.0f && sy >= 0.0f && sx <= static_cast<float>(pl.w - 1) && sy <= static_cast<float>(pl.h - 1)))
                        continue;
                    const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
                    // In the last column or row the pixel stands in for its missing neighbour.
                    const int x1 = std::min(x0 + 1, pl.w - 1), y1 = std::min(y0 + 1, pl.h - 1);
                    const float tx = sx - static_cast<float>(x0), ty = sy - static_cast<float>(y0);
                    std::uint8_t* o = out + (static_cast<std::size_t>(oy + y) * pl.w + ox + x) * pl.channels;
                    for (int ch = 0; ch < pl.channels; ++ch) {
                        auto at = [&](int xx, int yy) {
                            return static_cast<float>(src[(static_cast<std::size_t>(yy) * pl.w + xx) * pl.channels + ch]);
                        };
                        const float val = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) +
                                          (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
                        o[ch] = static_cast<std::uint8_t>(std::clamp(std::lround(val), 0L, 255L));
                    }
                }
        }
    }
    // The inset in the middle, through the circle mask.
    std::size_t off = 0;
    for (const Plane& pl : planes) {
        const int iw = _iw * pl.w / W, ih = _ih * pl.h / H;
        // At 640 x 480 a 120 x 120 inset starts at (260, 180), and its 60 x 60 YV12 chroma at
        // (130, 90), the same spot.
        const int x0 = std::max(0, (pl.w - iw) / 2), y0 = std::max(0, (pl.h - ih) / 2);
        for (int y = 0; y < ih && y0 + y < pl.h; ++y)
            for (int x = 0; x < iw && x0 + x < pl.w; ++x)
                for (int ch = 0; ch < pl.channels; ++ch) {
                    const std::size_t i = off + (static_cast<std::size_t>(y) * iw + x) * pl.channels + ch;
                    if (_insetMask[i] != 0)
                        _out[pl.offset + (static_cast<std::size_t>(y0 + y) * pl.w + x0 + x) * pl.channels + ch] = _inset[i];
                }
        off += static_cast<std::size_t>(iw) * ih * pl.channels;
    }
    // Back into the frame.
    if (c == IVD_COLOR_RGB || c == IVD_COLOR_BGR) {
        for (int y = 0; y < H; ++y)
            std::memcpy(_dest + static_cast<std::ptrdiff_t>(y) * _pitch, _out.data() + static_cast<std::size_t>(y) * W * 3,
                        static_cast<std::size_t>(W) * 3);
    } else if (c == IVD_COLOR_YUY2) {
        for (int y = 0; y < H; ++y) {
            std::uint8_t* o = _dest + static_cast<std::ptrdiff_t>(y) * _pitch;
            for (int j = 0; j < W / 2; ++j) {
                o[4 * j] = _out[static_cast<std::size_t>(y) * W + 2 * j];
                o[4 * j + 2] = _out[static_cast<std::size_t>(y) * W + 2 * j + 1];
                o[4 * j + 1] = _out[planes[1].offset + static_cast<std::size_t>(y) * (W / 2) + j];
                o[4 * j + 3] = _out[planes[2].offset + static_cast<std::size_t>(y) * (W / 2) + j];
            }
        }
    } else {
        std::uint8_t* chroma[2] = {detail::yv12Chroma1(_dest, _pitch, H), detail::yv12Chroma2(_dest, _pitch, H)};
        for (int y = 0; y < H; ++y)
            std::memcpy(_dest + static_cast<std::ptrdiff_t>(y) * _pitch, _out.data() + static_cast<std::size_t>(y) * W,
                        static_cast<std::size_t>(W));
        for (int p = 0; p < 2; ++p)
            for (int y = 0; y < H / 2; ++y)
                std::memcpy(chroma[p] + static_cast<std::ptrdiff_t>(y) * (_pitch / 2),
                            _out.data() + planes[1 + p].offset + static_cast<std::size_t>(y) * (W / 2),
                            static_cast<std::size_t>(W / 2));
    }
    return 0;
}

} // namespace mrv::fennimore
