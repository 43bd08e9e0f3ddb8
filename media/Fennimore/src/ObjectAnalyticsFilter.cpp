/*
 * Finds moving objects in a frame, follows them from frame to frame and can draw the result into
 * the picture. Initialize loads the motion library, sizes the buffers and rasterises the exclusion
 * polygons; until it has succeeded, Transform does nothing. For a frame, Transform blanks the
 * excluded areas, lets the library fill _foreground at the analysis size, turns that into boxes
 * with _GetCurrentRects and assigns them to _slots with _trackrects, after which _checkconditions
 * runs. Boxes and slots are in analysis coordinates, polygons are in thousandths of the frame, and
 * _sx and _sy scale from analysis to frame pixels.
 */
#include "mrv/fennimore/ObjectAnalyticsFilter.h"

#include "Luma.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mrv::fennimore {
namespace {

std::uint8_t clampByte(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Studio-range conversions between bytes B, G, R and Y, Cb, Cr.
void toYuv(const std::uint8_t* bgr, int& y, int& u, int& v)
{
    const int b = bgr[0], g = bgr[1], r = bgr[2];
    // White (255, 255, 255) gives 56228 / 256 + 16 = 235 and black gives 16. The chroma factors
    // add up to 0, so any grey gives 128 for both u and v.
    y = (66 * r + 129 * g + 25 * b + 128) / 256 + 16;
    u = (-38 * r - 74 * g + 112 * b + 128) / 256 + 128;
    v = (112 * r - 94 * g - 18 * b + 128) / 256 + 128;
}

void toBgr(int y, int u, int v, std::uint8_t* bgr)
{
    // Bytes outside studio range lead to results outside 0..255, hence the clamps: y = 0 with
    // neutral chroma gives (298 * -16 + 128) >> 8 = -19, stored as 0.
    const int c = y - 16, d = u - 128, e = v - 128;
    bgr[2] = clampByte((298 * c + 409 * e + 128) >> 8);
    bgr[1] = clampByte((298 * c - 100 * d - 208 * e + 128) >> 8);
    bgr[0] = clampByte((298 * c + 516 * d + 128) >> 8);
}

MRV_RECTL intersect(const MRV_RECTL& a, const MRV_RECTL& b)
{
    // Boxes that do not overlap give a result whose right is not above its left, or whose bottom
    // is not above its top; callers must test empty() before using it.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

MRV_RECTL unite(const MRV_RECTL& a, const MRV_RECTL& b)
{
    // Both boxes must hold something: an all-zero box would pull the result to the origin.
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Even-odd scanline fill of a polygon: calls f(x, y) for every pixel inside,
// clipped to w x h.
template <typename F>
void scanPolygon(const std::vector<MRV_POINT>& pts, int w, int h, F&& f)
{
    if (pts.size() < 3)
        return;
    std::vector<double> xs;
    for (int y = 0; y < h; ++y) {
        const double cy = y + 0.5;
        xs.clear();
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const double y0 = pts[i].y, y1 = pts[j].y;
            // One end of an edge is included and the other is not, so two edges meeting at a
            // vertex keep the crossings paired. A level edge never passes the test, which also
            // keeps the division away from zero.
            if ((y0 <= cy && y1 > cy) || (y1 <= cy && y0 > cy))
                xs.push_back(pts[i].x + (cy - y0) * (pts[j].x - pts[i].x) / (y1 - y0));
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            // A pixel is inside when its centre lies between the two crossings. Crossings at 2.0
            // and 5.0 give from = 2 and to = 4, so a polygon that starts at 5.0 shares no pixel
            // with this one.
            const int from = std::max(0, static_cast<int>(std::ceil(xs[k] - 0.5)));
            const int to = std::min(w - 1, static_cast<int>(std::ceil(xs[k + 1] - 0.5)) - 1);
            for (int x = from; x <= to; ++x)
                f(x, y);
        }
    }
}

} // namespace

ObjectAnalyticsFilter::ObjectAnalyticsFilter(int centreCapacity, bool predict)
    : _slots(kSlots), _capacity(centreCapacity), _predict(predict)
{
    // The centre lists get their full size here and are only indexed later, with Slot::count as
    // the fill level. The capacity must be at least 1, because _trackrects writes centre 0 even
    // when the list is full.
    for (Slot& s : _slots)
        s.centres.assign(static_cast<std::size_t>(centreCapacity), MRV_POINT{0, 0});
}

long ObjectAnalyticsFilter::RectArea(const MRV_RECTL& r)
{
    // Both end coordinates are counted, so the one-pixel box {2, 2, 3, 3} gives 2 * 2 = 4. Compare
    // these areas only with each other, not with pixel counts.
    return static_cast<long>(r.right - r.left + 1) * static_cast<long>(r.bottom - r.top + 1);
}

void ObjectAnalyticsFilter::setKernelLibrary(const std::string& path)
{
    // Has to be called before Initialize, which is where _intilibs loads the library.
    _motion.setLibraryPath(path);
}

// Reads the settings from a byte block: fixed fields up to offset 18, then for each polygon a
// 16-bit point count and 4 bytes per point. Returns the offset just behind the last polygon, where
// a caller can go on reading, or -1 for a short or inconsistent block. One triangle ends at 18 + 2
// + 12 = 32.
int ObjectAnalyticsFilter::parseCommon(const std::uint8_t* block, int size)
{
    if (block == nullptr || size < 28)
        return -1;
    // The fields are copied out because their offsets need not be aligned for a direct read.
    // Values are taken in the byte order of the machine.
    auto i16 = [&](int at) {
        std::int16_t v;
        std::memcpy(&v, block + at, 2);
        return v;
    };
    auto i32 = [&](int at) {
        std::int32_t v;
        std::memcpy(&v, block + at, 4);
        return v;
    };
    const int polygons = i16(16);
    if (polygons < 0)
        return -1;
    int at = 18;
    std::vector<Polygon> parsed;
    for (int p = 0; p < polygons; ++p) {
        if (at + 2 > size)
            return -1;
        const int n = i16(at);
        at += 2;
        if (n < 0 || at + 4 * n > size)
            return -1;
        Polygon poly;
        for (int k = 0; k < n; ++k)
            poly.points.push_back({i16(at + 4 * k), i16(at + 4 * k + 2)});
        at += 4 * n;
        parsed.push_back(std::move(poly));
    }
    // Members are changed only after the whole block has passed its checks, so a return of -1
    // leaves the earlier settings in force.
    _a = i32(0);
    _b = i32(4);
    _c = i16(8);
    _d = i16(10);
    _show = i32(12);
    _exclusions = std::move(parsed);
    return at;
}

void ObjectAnalyticsFilter::_reset()
{
    // The function pointer is tested as well because _reset also runs at the start of the first
    // Initialize, before the library is bound.
    if (_motionHandle != nullptr && _motion.MRV_MOTTDET_Finalize != nullptr)
        _motion.MRV_MOTTDET_Finalize(_motionHandle);
    _motionHandle = nullptr;
    _foreground.clear();
    _exclMask.clear();
    _drawing.clear();
    _initialised = false;
}

int ObjectAnalyticsFilter::_intilibs()
{
    // Bind is tried only once Load has succeeded; either failure makes Initialize return 1 with
    // _initialised still false.
    if (_motion.Load() != 0 || _motion.Bind(-1) != 0)
        return 1;
    return 0;
}

void ObjectAnalyticsFilter::_initMotDet()
{
    if (_motionHandle != nullptr)
        _motion.MRV_MOTTDET_Finalize(_motionHandle);
    // The parsed settings reach the detector only through this call, so parseCommon has to run
    // before it. A null handle is not reported as an error: Transform then skips the analysis and
    // does the rest.
    _motionHandle = _motion.MRV_MOTTDET_Init(width(), height(), 3 * width(), colour(), kAnalysisWidth, kAnalysisHeight,
                                             0.0f, _c, _d, _a, _b, motionLastArgument());
}

int ObjectAnalyticsFilter::Initialize(const FrameHeader* header)
{
    _reset();
    if (header == nullptr || !IsSupportedColour(static_cast<int>(header->biCompression)) || header->biWidth <= 0 ||
        header->biHeight <= 0)
        return 1;
    BaseVideoFilter::Initialize(header);
    // A frame twice as wide as the analysis image gives _sx = 2, so drawRect multiplies by it and
    // the mask display in Transform divides by it.
    _sx = static_cast<float>(width()) / kAnalysisWidth;
    _sy = static_cast<float>(height()) / kAnalysisHeight;
    if (_intilibs() != 0)
        return 1;
    _foreground.assign(static_cast<std::size_t>(kAnalysisWidth) * kAnalysisHeight, 0);
    _exclMask.assign(static_cast<std::size_t>(width()) * height(), 0);
    _drawing.assign(static_cast<std::size_t>(width()) * height() * 3, 0);
    _initialised = true;
    _initMotDet();
    _initConditions();
    _initActiveMask();
    return 0;
}

std::vector<MRV_POINT> ObjectAnalyticsFilter::toFrame(const Polygon& p) const
{
    std::vector<MRV_POINT> out;
    // The product is formed in 64 bits before the division. At a width of 720, x = 500 becomes 360
    // and x = 1000 becomes 720, one column past the last, which the drawing code clips.
    for (const MRV_POINT& q : p.points)
        out.push_back({static_cast<std::int32_t>(static_cast<long long>(q.x) * width() / 1000),
                       static_cast<std::int32_t>(static_cast<long long>(q.y) * height() / 1000)});
    return out;
}

void ObjectAnalyticsFilter::_initActiveMask()
{
    // The mask has frame size, not analysis size. Overlapping polygons simply write 255 twice, so
    // it holds their union.
    std::fill(_exclMask.begin(), _exclMask.end(), 0);
    for (const Polygon& p : _exclusions)
        scanPolygon(toFrame(p), width(), height(),
                    [&](int x, int y) { _exclMask[static_cast<std::size_t>(y) * width() + x] = 255; });
}

void ObjectAnalyticsFilter::_GetCurrentRects()
{
    constexpr int W = kAnalysisWidth, H = kAnalysisHeight;
    // 3 x 3 dilation of the inner part.
    std::vector<std::uint8_t> src = _foreground;
    // Reads come from the copy src; reading _foreground itself would let a pixel set in this pass
    // spread on to the right and down. The outermost pixels stay as they are, since they lack a
    // full set of neighbours.
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            std::uint8_t m = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    m = std::max(m, src[static_cast<std::size_t>(y + dy) * W + x + dx]);
            _foreground[static_cast<std::size_t>(y) * W + x] = m;
        }
    _detected.clear();
    std::vector<int> stack;
    // Collects the connected areas of value 255, with diagonal neighbours counted as connected. A
    // single foreground pixel at (10, 10) has grown to 9..11 by now and gives the box {9, 9, 12,
    // 12}, with right and bottom one past the last pixel. The search ends at kMaxBlobs boxes.
    for (int y = 2; y <= 237 && static_cast<int>(_detected.size()) < kMaxBlobs; ++y)
        for (int x = 2; x <= 317 && static_cast<int>(_detected.size()) < kMaxBlobs; ++x) {
            if (_foreground[static_cast<std::size_t>(y) * W + x] != 255)
                continue;
            MRV_RECTL box{x, y, x + 1, y + 1};
            stack.assign(1, y * W + x);
            // 254 marks a pixel as already queued. Setting it before the push puts each pixel on
            // the stack once at most and keeps the outer scan from starting the same area again.
            _foreground[static_cast<std::size_t>(y) * W + x] = 254;
            while (!stack.empty()) {
                const int at = stack.back();
                stack.pop_back();
                const int px = at % W, py = at / W;
                box = unite(box, {px, py, px + 1, py + 1});
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        // The fill obeys the same limits as the scan, which also keeps the index
                        // inside the image.
                        if (nx < 2 || nx > 317 || ny < 2 || ny > 237)
                            continue;
                        std::uint8_t& v = _foreground[static_cast<std::size_t>(ny) * W + nx];
                        if (v == 255) {
                            v = 254;
                            stack.push_back(ny * W + nx);
                        }
                    }
            }
            _detected.push_back(box);
        }
}

void ObjectAnalyticsFilter::_trackrects()
{
    // Prediction: an object keeps moving as it did.
    if (_predict)
        for (Slot& s : _slots) {
            if (s.rect.empty() || s.count < 2)
                continue;
            const MRV_POINT last = s.centres[static_cast<std::size_t>(s.count - 1)];
            const MRV_POINT prev = s.centres[static_cast<std::size_t>(s.count - 2)];
            // The next centre is extrapolated from the last two: 100 and then 104 give 108. The
            // box moves by the same step of 4, but only if the expected centre still lies inside
            // the present box, so a larger jump leaves it where it is.
            const int px = 2 * last.x - prev.x, py = 2 * last.y - prev.y;
            if (px >= s.rect.left && px < s.rect.right && py >= s.rect.top && py < s.rect.bottom) {
                const int dx = last.x - prev.x, dy = last.y - prev.y;
                s.rect = {s.rect.left + dx, s.rect.top + dy, s.rect.right + dx, s.rect.bottom + dy};
            }
        }
    std::vector<bool> taken(_detected.size(), false);
    auto record = [&](Slot& s, const MRV_RECTL& r) {
        const MRV_POINT c{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
        // A full list starts over with the new centre alone. Prediction then pauses for one frame,
        // as it needs two centres.
        if (s.count >= _capacity) {
            s.centres[0] = c;
            s.count = 1;
        } else {
            s.centres[static_cast<std::size_t>(s.count++)] = c;
        }
    };
    for (Slot& s : _slots) {
        s.matched = false;
        if (s.rect.empty())
            continue;
        std::vector<std::size_t> candidates;
        for (std::size_t d = 0; d < _detected.size(); ++d) {
            if (taken[d])
                continue;
            const MRV_RECTL in = intersect(_detected[d], s.rect);
            if (in.empty())
                continue;
            const long area = RectArea(in);
            // The overlap must cover at least half of either box. Detection {0, 0, 19, 9} has area
            // 200 and shares 100 with slot {10, 0, 40, 9}, which is just enough. A detection goes
            // to the first slot that claims it, so lower slots have priority.
            if (2 * area >= RectArea(_detected[d]) || 2 * area >= RectArea(s.rect)) {
                candidates.push_back(d);
                taken[d] = true;
            }
        }
        if (candidates.empty())
            continue;
        MRV_RECTL r = _detected[candidates[0]];
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const MRV_RECTL& c = _detected[candidates[i]];
            // Pieces of one object are joined if they lie within a fifth of the size of the box so
            // far. A box 50 wide reaches 10 further on each side, so a piece 8 away at the same
            // height is merged and r grows for the next test.
            const int dx = (r.right - r.left) / 5, dy = (r.bottom - r.top) / 5;
            const MRV_RECTL inflated{r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
            if (!intersect(inflated, c).empty()) {
                r = unite(r, c);
            } else if (RectArea(c) > RectArea(r)) {
                // A larger piece that lies apart replaces what was gathered. The earlier
                // candidates are released, so that later slots or the search for new objects can
                // still take them.
                for (std::size_t j = 0; j < i; ++j)
                    taken[candidates[j]] = false;
                r = c;
            } else {
                taken[candidates[i]] = false;
            }
        }
        s.rect = r;
        s.matched = true;
        record(s, r);
    }
    // New objects into free slots, searching on from the last one filled.
    for (std::size_t d = 0; d < _detected.size(); ++d) {
        if (taken[d])
            continue;
        int slot = -1;
        for (int k = 1; k <= kSlots; ++k) {
            // Going round from the last filled slot delays the reuse of a number and its colour. A
            // slot lost in this frame still has its box here, so it becomes free only for the next
            // frame.
            const int i = (_lastFilled + k) % kSlots;
            if (_slots[static_cast<std::size_t>(i)].rect.empty() && !_slots[static_cast<std::size_t>(i)].matched) {
                slot = i;
                break;
            }
        }
        // With all slots in use, the remaining detections are dropped for this frame.
        if (slot < 0)
            break;
        Slot& s = _slots[static_cast<std::size_t>(slot)];
        s.rect = _detected[d];
        s.count = 0;
        s.matched = true;
        record(s, s.rect);
        taken[d] = true;
        _lastFilled = slot;
    }
    // One frame without a match ends a track: box and history are cleared together, and a later
    // detection starts afresh.
    for (Slot& s : _slots)
        if (!s.matched) {
            s.rect = {};
            s.count = 0;
        }
}

void ObjectAnalyticsFilter::sendRecord(std::int32_t kind, std::int16_t value)
{
#pragma pack(push, 1)
    // Packing makes the record 4 + 4 + 2 = 10 bytes without tail padding; length counts the value
    // alone. The record lives on the stack, so the receiver may use it only during the call.
    struct {
        std::int32_t kind;
        std::int32_t length;
        std::int16_t value;
    } rec{kind, 2, value};
#pragma pack(pop)
    sendEvent(FI_EVENT_METADATA, &rec, static_cast<int>(sizeof rec));
}

std::uint32_t ObjectAnalyticsFilter::slotColour(int slot)
{
    // The low three bits of slot + 1 switch red (low byte), green and blue. Slot 0 is red, slot 2
    // is yellow (0xFFFF), slot 7 is black, and the colours repeat after eight slots.
    const int a = slot + 1;
    return ((a & 1) ? 0xFFu : 0u) + ((a & 2) ? 0xFF00u : 0u) + ((a & 4) ? 0xFF0000u : 0u);
}

void ObjectAnalyticsFilter::drawLine(int x0, int y0, int x1, int y1, std::uint32_t colour)
{
    const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                                 static_cast<std::uint8_t>(colour)};
    // Draws a 2 x 2 dot and clips each pixel by itself, so the end points of a line may lie
    // outside the frame.
    auto plot = [&](int x, int y) {
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < width() && py < height())
                    std::memcpy(&_drawing[(static_cast<std::size_t>(py) * width() + px) * 3], bgr, 3);
            }
    };
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // Integer line stepping: err tells which axis is due, and both can advance in one round. The
    // point is plotted before the end test, so a line of zero length still leaves a dot.
    int err = dx + dy;
    for (;;) {
        plot(x0, y0);
        if (x0 == x1 && y0 == y1)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void ObjectAnalyticsFilter::drawRect(const MRV_RECTL& r, std::uint32_t colour)
{
    const int l = static_cast<int>(r.left * _sx), t = static_cast<int>(r.top * _sy);
    const int rr = static_cast<int>(r.right * _sx), b = static_cast<int>(r.bottom * _sy);
    drawLine(l, t, rr, t, colour);
    drawLine(rr, t, rr, b, colour);
    drawLine(rr, b, l, b, colour);
    drawLine(l, b, l, t, colour);
}

void ObjectAnalyticsFilter::fillPolygon(const std::vector<MRV_POINT>& pts, std::uint32_t colour)
{
    const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                                 static_cast<std::uint8_t>(colour)};
    scanPolygon(pts, width(), height(),
                [&](int x, int y) { std::memcpy(&_drawing[(static_cast<std::size_t>(y) * width() + x) * 3], bgr, 3); });
}

void ObjectAnalyticsFilter::outlinePolygon(const std::vector<MRV_POINT>& pts, std::uint32_t colour)
{
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const MRV_POINT& a = pts[i];
        // The modulo joins the last point back to the first, which closes the outline.
        const MRV_POINT& b = pts[(i + 1) % pts.size()];
        drawLine(a.x, a.y, b.x, b.y, colour);
    }
}

void ObjectAnalyticsFilter::_DrawRects(bool onlyTracked)
{
    for (int i = 0; i < kSlots; ++i) {
        const Slot& s = _slots[static_cast<std::size_t>(i)];
        // With onlyTracked set, a box appears once its history is long enough: for _c = 25 the
        // limit is 6, so it is drawn from the seventh centre on.
        if (s.rect.empty() || (onlyTracked && s.count <= _c / 4))
            continue;
        drawRect(s.rect, slotColour(i));
    }
}

void ObjectAnalyticsFilter::_DrawExclRegions()
{
    for (const Polygon& p : _exclusions)
        fillPolygon(toFrame(p), 0);
}

int ObjectAnalyticsFilter::Transform()
{
    if (!_initialised || _dest == nullptr)
        return 0;
    const int W = width(), H = height(), c = colour();
    // YV12 chroma: V (Cr) first, then U (Cb).
    std::uint8_t* v = c == IVD_COLOR_YV12 ? detail::yv12Chroma1(_dest, _pitch, H) : nullptr;
    std::uint8_t* u = c == IVD_COLOR_YV12 ? detail::yv12Chroma2(_dest, _pitch, H) : nullptr;
    const int cp = _pitch / 2;
    // 1. The picture into the drawing image.
    if (_show == 1) {
        // Taken before the blanking below, so the displayed picture still shows the excluded areas
        // while the analysis sees them blanked.
        for (int y = 0; y < H; ++y) {
            const std::uint8_t* in = _dest + static_cast<std::ptrdiff_t>(y) * _pitch;
            std::uint8_t* out = &_drawing[static_cast<std::size_t>(y) * W * 3];
            if (c == IVD_COLOR_YUY2) {
                // Two pixels share one chroma pair in YUY2: for x = 5 luma is byte 10, u is byte 9
                // and v is byte 11.
                for (int x = 0; x < W; ++x)
                    toBgr(in[2 * x], in[4 * (x / 2) + 1], in[4 * (x / 2) + 3], out + 3 * x);
            } else if (c == IVD_COLOR_YV12) {
                for (int x = 0; x < W; ++x)
                    toBgr(in[x], u[(y / 2) * cp + x / 2], v[(y / 2) * cp + x / 2], out + 3 * x);
            } else {
                std::memcpy(out, in, static_cast<std::size_t>(W) * 3);
            }
        }
    }
    // 2. Exclusion polygons blanked in the picture itself.
    if (!_exclusions.empty())
        for (int y = 0; y < H; ++y) {
            std::uint8_t* line = _dest + static_cast<std::ptrdiff_t>(y) * _pitch;
            const std::uint8_t* m = &_exclMask[static_cast<std::size_t>(y) * W];
            for (int x = 0; x < W; ++x) {
                if (m[x] == 0)
                    continue;
                if (c == IVD_COLOR_YUY2) {
                    line[2 * x] = 0;
                    line[2 * x + 1] = 0;
                } else if (c == IVD_COLOR_YV12) {
                    line[x] = 0;
                } else {
                    line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = 0;
                }
            }
        }
    // 3. Analysis.
    if (_motionHandle != nullptr && _motion.MRV_MOTTDET_AddImage(_motionHandle, _dest, _pitch) == 0) {
        // Reached only if the library accepted the picture; otherwise slots and boxes keep their
        // state from the frame before. The three steps must stay in this order, as each one works
        // on the result of the last.
        _motion.MRV_MOTTDET_GetMRVOFImage(_motionHandle, _foreground.data(), kAnalysisWidth);
        _GetCurrentRects();
        _trackrects();
        _checkconditions();
        if (_show == 2)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    // The clamp guards against the float division rounding up to one past the last
                    // column.
                    const int ax = std::min(kAnalysisWidth - 1, static_cast<int>(x / _sx));
                    const int ay = std::min(kAnalysisHeight - 1, static_cast<int>(y / _sy));
                    const std::uint8_t g = _foreground[static_cast<std::size_t>(ay) * kAnalysisWidth + ax];
                    std::uint8_t* out = &_drawing[(static_cast<std::size_t>(y) * W + x) * 3];
                    out[0] = out[1] = out[2] = g;
                }
    }
    // 4. Overlays, and the drawing image back into the picture.
    if (_show == 1 || _show == 2) {
        // Overlays go into _drawing first and are converted with it. For other values of _show the
        // picture is left alone here, but the blanking from step 2 remains in it.
        drawOverlays();
        for (int y = 0; y < H; ++y) {
            std::uint8_t* line = _dest + static_cast<std::ptrdiff_t>(y) * _pitch;
            const std::uint8_t* in = &_drawing[static_cast<std::size_t>(y) * W * 3];
            if (c == IVD_COLOR_YUY2) {
                for (int x = 0; x + 1 < W; x += 2) {
                    int y0, u0, v0, y1, u1, v1;
                    toYuv(in + 3 * x, y0, u0, v0);
                    toYuv(in + 3 * x + 3, y1, u1, v1);
                    line[2 * x] = clampByte(y0);
                    // The pair shares the rounded mean of its two chroma values. A last odd column
                    // has no partner and is not written.
                    line[2 * x + 1] = clampByte((u0 + u1 + 1) / 2);
                    line[2 * x + 2] = clampByte(y1);
                    line[2 * x + 3] = clampByte((v0 + v1 + 1) / 2);
                }
            } else if (c == IVD_COLOR_YV12) {
                for (int x = 0; x < W; ++x) {
                    int yy, uu, vv;
                    toYuv(in + 3 * x, yy, uu, vv);
                    line[x] = clampByte(yy);
                    // Chroma is taken from the top left pixel of each 2 x 2 block, without
                    // averaging.
                    if (y % 2 == 0 && x % 2 == 0) {
                        u[(y / 2) * cp + x / 2] = clampByte(uu);
                        v[(y / 2) * cp + x / 2] = clampByte(vv);
                    }
                }
            } else {
                std::memcpy(line, in, static_cast<std::size_t>(W) * 3);
            }
        }
    }
    return 0;
}

} // namespace mrv::fennimore
