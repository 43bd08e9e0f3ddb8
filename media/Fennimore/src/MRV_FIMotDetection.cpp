#include "mrv/fennimore/MRV_FIMotDetection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace mrv::fennimore {
namespace {

std::uint32_t tickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

MRV_FIMotDetection::MRV_FIMotDetection() = default;

void MRV_FIMotDetection::SetTimeStamp(std::uint64_t stamp)
{
    _stamp = stamp;
    _haveStamp = true;
}

void MRV_FIMotDetection::SetAreas(const MRV_RECT* areas, int count)
{
    count = std::clamp(count, 0, kMaxAreas);
    if (areas == nullptr)
        count = 0;
    for (int i = 0; i < count; ++i)
        _areas[i] = areas[i];
    _areaCount = count;
}

int MRV_FIMotDetection::SetFilterProps(const void* props, int size)
{
    if (size == 0) {
        _areaCount = 0;
        if (_initialised)
            buildAreas();
        return 0;
    }
    if (props == nullptr || size < static_cast<int>(sizeof(MotionPropsHeader)))
        return 1;
    MotionPropsHeader head;
    std::memcpy(&head, props, sizeof head);
    // Only the areas the block really holds are read.
    const int held = (size - static_cast<int>(sizeof head)) / static_cast<int>(sizeof(MRV_RECT));
    const int count = std::min({static_cast<int>(head.areas), kMaxAreas, held});
    const auto* bytes = static_cast<const std::uint8_t*>(props) + sizeof head;
    for (int i = 0; i < count; ++i)
        std::memcpy(&_areas[i], bytes + i * sizeof(MRV_RECT), sizeof(MRV_RECT));
    _areaCount = count;
    _show = head.show != 0 ? 1 : 0;
    _rate = head.rate;
    _sensitivity = head.sensitivity;
    if (_initialised)
        buildAreas();
    return 0;
}

int MRV_FIMotDetection::Initialize(const FrameHeader* header)
{
    _grey.clear();
    _analysis.clear();
    _mask.clear();
    _background.clear();
    _firstDone = false;
    _initialised = false;
    _haveStamp = false;
    _stamp = _prevStamp = 0;
    if (header == nullptr || !IsSupportedColour(static_cast<int>(header->biCompression)) || header->biWidth <= 0 ||
        header->biHeight <= 0)
        return 1;
    BaseVideoFilter::Initialize(header);
    const int W = width();
    const int H = height();
    _aw = std::min(W, kMaxAnalysisWidth);
    _ah = static_cast<int>(std::fabs(static_cast<float>(H) / static_cast<float>(W) * static_cast<float>(_aw)));
    if (_ah < 1)
        _ah = 1;
    _resized = W > kMaxAnalysisWidth;
    if (colour() != IVD_COLOR_YV12 && !_resized)
        _grey.assign(static_cast<std::size_t>(W) * H, 0);
    if (_resized)
        _analysis.assign(static_cast<std::size_t>(_aw) * _ah, 0);
    _mask.assign(static_cast<std::size_t>(_aw) * _ah, 0);
    _background.assign(static_cast<std::size_t>(_aw) * _ah, 0.0f);
    buildAreas();
    _initialised = true;
    _lastTick = 0;
    if (_rate == 0)
        _rate = 2;
    _interval = 1000 / _rate;
    return 0;
}

void MRV_FIMotDetection::buildAreas()
{
    MRV_RECT whole{0, 0, 1000, 1000};
    const MRV_RECT* areas = _areaCount > 0 ? _areas : &whole;
    const int count = _areaCount > 0 ? _areaCount : 1;
    std::fill(_mask.begin(), _mask.end(), 0);
    _pixelAreas.clear();
    const float sx = static_cast<float>(_aw) / 1000.0f;
    const float sy = static_cast<float>(height()) / static_cast<float>(width()) * static_cast<float>(_aw) / 1000.0f;
    for (int i = 0; i < count; ++i) {
        const MRV_RECT& a = areas[i];
        // Clipped to the analysis image so that no area reaches past it.
        auto cx = [&](std::int32_t v) { return std::clamp(static_cast<int>(std::fabs(sx * static_cast<float>(v))), 0, _aw); };
        auto cy = [&](std::int32_t v) { return std::clamp(static_cast<int>(std::fabs(sy * static_cast<float>(v))), 0, _ah); };
        MRV_RECT r{cx(a.left), cy(a.top), cx(a.right), cy(a.bottom)};
        _pixelAreas.push_back(r);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                _mask[static_cast<std::size_t>(y) * _aw + x] = 1;
    }
}

void MRV_FIMotDetection::toGrey()
{
    const int W = width();
    const int H = height();
    const int c = colour();
    if (c != IVD_COLOR_RGB && c != IVD_COLOR_BGR && c != IVD_COLOR_YUY2 && !_resized) {
        // YV12: the luma plane itself.
        _analysisPtr = _dest;
        _analysisPitch = _pitch;
        return;
    }
    // The grey of pixel x of a line.
    const auto greyAt = [c](const std::uint8_t* line, int x) {
        switch (c) {
        case IVD_COLOR_RGB:
        case IVD_COLOR_BGR:
            return static_cast<std::uint8_t>((299 * line[3 * x] + 587 * line[3 * x + 1] + 114 * line[3 * x + 2] + 500) / 1000);
        case IVD_COLOR_YUY2:
            return line[2 * x];
        default:
            return line[x];
        }
    };
    if (_resized) {
        // Nearest neighbour with factors aw / W and ah / H: only the pixels
        // analysed are made grey.
        for (int y = 0; y < _ah; ++y) {
            const int ys = std::min(H - 1, static_cast<int>(static_cast<long long>(y) * H / _ah));
            const std::uint8_t* in = _dest + static_cast<std::ptrdiff_t>(ys) * _pitch;
            std::uint8_t* out = _analysis.data() + static_cast<std::size_t>(y) * _aw;
            for (int x = 0; x < _aw; ++x)
                out[x] = greyAt(in, std::min(W - 1, static_cast<int>(static_cast<long long>(x) * W / _aw)));
        }
        _analysisPtr = _analysis.data();
        _analysisPitch = _aw;
        return;
    }
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* in = _dest + static_cast<std::ptrdiff_t>(y) * _pitch;
        std::uint8_t* out = _grey.data() + static_cast<std::size_t>(y) * W;
        for (int x = 0; x < W; ++x)
            out[x] = greyAt(in, x);
    }
    _analysisPtr = _grey.data();
    _analysisPitch = W;
}

int MRV_FIMotDetection::Transform()
{
    if (!_enabled || !_initialised || _dest == nullptr)
        return 0;
    std::uint32_t elapsed = 0;
    if (_haveStamp) {
        elapsed = static_cast<std::uint32_t>(_stamp - _prevStamp) / 10000u;
        _prevStamp = _stamp;
    } else {
        const std::uint32_t now = _ticks ? _ticks() : tickCount();
        elapsed = now - _lastTick;
        if (elapsed < static_cast<std::uint32_t>(_interval) && _firstDone)
            return 0;
        _lastTick = now;
    }
    float alpha = 1.0f;
    if (_firstDone)
        alpha = std::min(1.0f, static_cast<float>(std::min<std::uint32_t>(elapsed, 500)) / 40.0f * 0.04f);
    _firstDone = true;

    toGrey();
    for (int y = 0; y < _ah; ++y) {
        const std::uint8_t* img = _analysisPtr + static_cast<std::ptrdiff_t>(y) * _analysisPitch;
        for (int x = 0; x < _aw; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * _aw + x;
            if (_mask[i] != 0)
                _background[i] = (1.0f - alpha) * _background[i] + alpha * static_cast<float>(img[x]);
        }
    }

    double level = 0.0;
    for (const MRV_RECT& a : _pixelAreas) {
        const int dx = a.right - a.left;
        const int dy = a.bottom - a.top;
        if (dx <= 0 || dy <= 0)
            continue;
        const int nx = std::max(1, dx / 12);
        const int ny = std::max(1, dy / 12);
        const double cw = static_cast<double>(dx) / nx;
        const double ch = static_cast<double>(dy) / ny;
        const int iw = static_cast<int>(cw);
        const int ih = static_cast<int>(ch);
        if (iw <= 0 || ih <= 0)
            continue;
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nx; ++k) {
                const int ox = a.left + static_cast<int>(k * cw);
                const int oy = a.top + static_cast<int>(j * ch);
                long long sum = 0;
                for (int y = oy; y < oy + ih; ++y) {
                    const std::uint8_t* img = _analysisPtr + static_cast<std::ptrdiff_t>(y) * _analysisPitch;
                    const float* bg = _background.data() + static_cast<std::size_t>(y) * _aw;
                    for (int x = ox; x < ox + iw; ++x) {
                        const int b = static_cast<int>(bg[x]); // toward zero
                        sum += std::abs(b - static_cast<int>(img[x]));
                    }
                }
                level = std::max(level, static_cast<double>(sum) / (static_cast<double>(iw) * ih));
            }
    }
    _record.level = static_cast<float>(level);
    sendEvent(FI_EVENT_METADATA, &_record, static_cast<int>(sizeof _record));
    return 0;
}

} // namespace mrv::fennimore
