// The analytics kernels. Interface version 1.
//
// Motion detection: each frame becomes a 320 x 240 (or the asked analysis
// size) grey image; a Gaussian-mixture background model gives the moving
// foreground. With a last argument F > 0 the kernel reports still
// foreground instead: what a slow model sees as changed while a fast model
// has already learnt it (objects left behind or taken away).
// Parameters: A frames of learning before foreground is reported, B variance
// threshold of the model, C (unused here), D history of the model in frames,
// F history factor of the slow model.
//
// Barrier: regions are polygons with an id; a condition (from, to, value)
// reports `value` when an object's previous centre lies in region `from` and
// its last centre in region `to`.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#define MRV_CV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Point {
    std::int32_t x;
    std::int32_t y;
};

struct MotionDetector {
    int width = 0, height = 0, stride = 0, colour = 0, aw = 0, ah = 0;
    int warmup = 1;
    int frames = 0;
    bool still = false;
    cv::Ptr<cv::BackgroundSubtractorMOG2> fast;
    cv::Ptr<cv::BackgroundSubtractorMOG2> slow;
    cv::Mat grey, small, fgFast, fgSlow, foreground;
};

struct Region {
    int id;
    std::vector<cv::Point> points;
};

struct Condition {
    int from, to, value;
};

struct Barrier {
    int width, height;
    std::vector<Region> regions;
    std::vector<Condition> conditions;
};

cv::Mat toGrey(const MotionDetector& d, const std::uint8_t* frame, int pitch)
{
    switch (d.colour) {
    case 0:
    case 1: {
        cv::Mat packed(d.height, d.width, CV_8UC3, const_cast<std::uint8_t*>(frame), static_cast<std::size_t>(pitch));
        cv::Mat grey;
        cv::cvtColor(packed, grey, cv::COLOR_BGR2GRAY);
        return grey;
    }
    case 4: {
        cv::Mat packed(d.height, d.width, CV_8UC2, const_cast<std::uint8_t*>(frame), static_cast<std::size_t>(pitch));
        cv::Mat grey;
        cv::extractChannel(packed, grey, 0);
        return grey;
    }
    case 5:
        return cv::Mat(d.height, d.width, CV_8UC1, const_cast<std::uint8_t*>(frame), static_cast<std::size_t>(pitch)).clone();
    default:
        return {};
    }
}

bool inside(const Region& r, Point p)
{
    return r.points.size() >= 3 &&
           cv::pointPolygonTest(r.points, cv::Point2f(static_cast<float>(p.x), static_cast<float>(p.y)), false) >= 0;
}

} // namespace

MRV_CV_EXPORT int MRV_DLLAPI_GetVersion(int* lo, int* hi)
{
    if (lo == nullptr || hi == nullptr)
        return 1;
    *lo = 1;
    *hi = 1;
    return 0;
}

MRV_CV_EXPORT void* MRV_MOTTDET_Init(int width, int height, int stride, int colour, int aw, int ah, float /*reserved*/,
                                     int /*c*/, int d, int a, int b, int last)
{
    if (width <= 0 || height <= 0 || aw <= 0 || ah <= 0 || (colour != 0 && colour != 1 && colour != 4 && colour != 5))
        return nullptr;
    auto* det = new MotionDetector;
    det->width = width;
    det->height = height;
    det->stride = stride;
    det->colour = colour;
    det->aw = aw;
    det->ah = ah;
    det->warmup = std::max(1, a);
    const int history = std::max(2, d);
    const double threshold = b > 0 ? b : 16;
    det->fast = cv::createBackgroundSubtractorMOG2(history, threshold, false);
    if (last > 0) {
        det->still = true;
        det->slow = cv::createBackgroundSubtractorMOG2(history * std::max(2, last), threshold, false);
    }
    det->foreground = cv::Mat::zeros(ah, aw, CV_8UC1);
    return det;
}

MRV_CV_EXPORT int MRV_MOTTDET_AddImage(void* handle, const std::uint8_t* frame, int pitch)
{
    auto* d = static_cast<MotionDetector*>(handle);
    if (d == nullptr || frame == nullptr)
        return -1;
    cv::Mat grey = toGrey(*d, frame, pitch);
    if (grey.empty())
        return -1;
    cv::resize(grey, d->small, cv::Size(d->aw, d->ah), 0, 0, cv::INTER_AREA);
    d->fast->apply(d->small, d->fgFast);
    if (d->still) {
        d->slow->apply(d->small, d->fgSlow);
        cv::Mat notFast;
        cv::bitwise_not(d->fgFast, notFast);
        cv::bitwise_and(d->fgSlow, notFast, d->foreground);
    } else {
        d->foreground = d->fgFast.clone();
    }
    // Specks of noise out, whole objects kept.
    cv::morphologyEx(d->foreground, d->foreground, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    ++d->frames;
    return d->frames > d->warmup ? 0 : 1;
}

MRV_CV_EXPORT int MRV_MOTTDET_GetMRVOFImage(void* handle, std::uint8_t* image, int pitch)
{
    auto* d = static_cast<MotionDetector*>(handle);
    if (d == nullptr || image == nullptr)
        return -1;
    for (int y = 0; y < d->ah; ++y)
        std::memcpy(image + static_cast<std::ptrdiff_t>(y) * pitch, d->foreground.ptr(y), static_cast<std::size_t>(d->aw));
    return 0;
}

MRV_CV_EXPORT int MRV_MOTTDET_GetImageRGB(void* handle, std::uint8_t* image, int pitch)
{
    auto* d = static_cast<MotionDetector*>(handle);
    if (d == nullptr || image == nullptr || d->small.empty())
        return -1;
    cv::Mat out(d->ah, d->aw, CV_8UC3, image, static_cast<std::size_t>(pitch));
    cv::cvtColor(d->small, out, cv::COLOR_GRAY2BGR);
    return 0;
}

MRV_CV_EXPORT int MRV_MOTTDET_GetMRV32fImage(void* handle, float* image, int pitch)
{
    auto* d = static_cast<MotionDetector*>(handle);
    if (d == nullptr || image == nullptr)
        return -1;
    cv::Mat out(d->ah, d->aw, CV_32FC1, image, static_cast<std::size_t>(pitch));
    d->foreground.convertTo(out, CV_32F, 1.0 / 255.0);
    return 0;
}

MRV_CV_EXPORT void MRV_MOTTDET_Finalize(void* handle)
{
    delete static_cast<MotionDetector*>(handle);
}

MRV_CV_EXPORT void* MRV_VBARRIER_Init(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    return new Barrier{width, height, {}, {}};
}

MRV_CV_EXPORT void MRV_VBARRIER_AddRegion(void* handle, const Point* points, int count, int id)
{
    auto* b = static_cast<Barrier*>(handle);
    if (b == nullptr || points == nullptr || count <= 0)
        return;
    Region r{id, {}};
    for (int i = 0; i < count; ++i)
        r.points.emplace_back(points[i].x, points[i].y);
    b->regions.push_back(std::move(r));
}

MRV_CV_EXPORT void MRV_VBARRIER_AddCondition(void* handle, int from, int to, int value)
{
    auto* b = static_cast<Barrier*>(handle);
    if (b != nullptr)
        b->conditions.push_back({from, to, value});
}

MRV_CV_EXPORT std::int16_t MRV_VBARRIER_CheckConditions(void* handle, const Point* previous, const Point* last)
{
    auto* b = static_cast<Barrier*>(handle);
    if (b == nullptr || previous == nullptr || last == nullptr)
        return -1;
    for (const Condition& c : b->conditions) {
        bool wasIn = false, isIn = false;
        for (const Region& r : b->regions) {
            if (r.id == c.from && inside(r, *previous))
                wasIn = true;
            if (r.id == c.to && inside(r, *last))
                isIn = true;
        }
        if (wasIn && isIn)
            return static_cast<std::int16_t>(c.value);
    }
    return -1;
}

MRV_CV_EXPORT void MRV_VBARRIER_Finalize(void* handle)
{
    delete static_cast<Barrier*>(handle);
}
