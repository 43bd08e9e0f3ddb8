/*
 * Converts a picture by cutting it into horizontal bands, each with a scaler of its own, so that
 * no two threads share one. setUp builds the bands, tries them against the whole conversion and
 * only then starts the workers, which sleep until scale publishes a job. The caller and the
 * workers then draw band numbers from one counter under lock_ and convert with the lock released.
 * One scale call runs at a time, since there is a single job and one set of counters.
 */
#include "BandedScaler.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>

namespace mrv::pesgrove {

// The caller owns the result and frees it with sws_freeContext; null means that no context could
// be made. Brightness 0 and the two 1 << 16 factors (1.0 in 16.16 fixed point) leave contrast and
// saturation unchanged.
SwsContext* MakeScaler(int width, int height, AVPixelFormat src, AVPixelFormat dst, bool fullRange)
{
    SwsContext* sws = sws_getContext(width, height, src, width, height, dst, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (sws) {
        const int* coeffs = sws_getCoefficients(SWS_CS_ITU601);
        sws_setColorspaceDetails(sws, coeffs, fullRange ? 1 : 0, coeffs, 0, 0, 1 << 16, 1 << 16);
    }
    return sws;
}

int BandsFor(int width, int height)
{
    // Below about a quarter of a megapixel a band converts faster than a
    // sleeping thread wakes up.
    constexpr long kMinBandPixels = 1L << 18;
    constexpr unsigned kMaxBands = 4; // memory bandwidth gives out beyond
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // 1280x720 is 921600 pixels, which gives 3 bands; 1920x1080 gives 7, cut to 4 or to the core
    // count if that is lower.
    const long bySize = static_cast<long>(width) * height / kMinBandPixels;
    return static_cast<int>(std::clamp<long>(bySize, 1, std::min(kMaxBands, cores)));
}

namespace {

// Per plane: how many lines of the picture share one line of the plane, as
// a shift; -1 for formats whose planes cannot be offset line by line.
bool planeShifts(AVPixelFormat format, int shifts[4])
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    constexpr auto kUnsplittable = AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM;
    if (!d || (d->flags & kUnsplittable))
        return false;
    for (int p = 0; p < 4; ++p)
        shifts[p] = p == 1 || p == 2 ? d->log2_chroma_h : 0;
    return true;
}

} // namespace

BandedScaler::~BandedScaler()
{
    reset();
}

void BandedScaler::reset()
{
    // The workers read bands_ without the lock while converting, so they must have ended before
    // the scalers are freed.
    stopWorkers();
    for (Band& b : bands_)
        sws_freeContext(b.sws);
    bands_.clear();
}

void BandedScaler::stopWorkers()
{
    {
        // Setting the flag under the lock keeps a worker from missing the wake-up between testing
        // its condition and falling asleep.
        std::lock_guard g(lock_);
        stop_ = true;
    }
    work_.notify_all();
    for (auto& t : workers_)
        t.join();
    workers_.clear();
    stop_ = false;
}

bool BandedScaler::setUp(SwsContext* whole, AVPixelFormat src, AVPixelFormat dst, int width, int height, bool fullRange,
                         int bands)
{
    reset();
    if (!whole || bands < 2 || width <= 0 || !planeShifts(src, srcShift_) || !planeShifts(dst, dstShift_))
        return false;
    // Bands start on a line where every plane of both formats starts a line.
    const int shift = std::max(*std::max_element(srcShift_, srcShift_ + 4), *std::max_element(dstShift_, dstShift_ + 4));
    const int align = 1 << shift;
    const int step = (height + bands - 1) / bands;
    // Rounded up to the alignment: 1082 lines in 4 bands with 4:2:0 chroma give a step of 271, so
    // 272 lines per band and 266 in the last.
    const int lines = (step + align - 1) / align * align;
    for (int top = 0; top < height; top += lines) {
        Band b;
        b.top = top;
        b.lines = std::min(lines, height - top);
        b.sws = MakeScaler(width, b.lines, src, dst, fullRange);
        // Stored before the null check so that reset frees the scalers made so far.
        bands_.push_back(b);
        if (!b.sws) {
            reset();
            return false;
        }
    }
    // Rounding can leave one band, as with 2 lines and an alignment of 2; a height of zero or less
    // leaves none.
    if (bands_.size() < 2) {
        reset();
        return false;
    }

    // The made-up picture: every byte of every plane from a fixed sequence,
    // so that any line's result depending on a neighbour shows.
    AVFrame* probe = av_frame_alloc();
    bool same = false;
    if (probe) {
        probe->format = src;
        probe->width = width;
        probe->height = height;
        if (av_frame_get_buffer(probe, 0) == 0) {
            std::uint32_t x = 0x9E3779B9u;
            for (int p = 0; p < 4 && probe->data[p]; ++p) {
                // Rounds up, so 5 lines at shift 1 give 3 chroma lines.
                const int planeLines = -((-height) >> srcShift_[p]);
                for (long i = 0; i < static_cast<long>(probe->linesize[p]) * planeLines; ++i) {
                    x ^= x << 13;
                    x ^= x >> 17;
                    x ^= x << 5;
                    probe->data[p][i] = static_cast<std::uint8_t>(x >> 24);
                }
            }
            const int size = av_image_get_buffer_size(dst, width, height, 1);
            if (size > 0) {
                std::vector<std::uint8_t> one(static_cast<std::size_t>(size)), split(static_cast<std::size_t>(size), 0);
                std::uint8_t* planes[4] = {};
                std::uint8_t* splitPlanes[4] = {};
                int strides[4] = {};
                av_image_fill_arrays(planes, strides, one.data(), dst, width, height, 1);
                av_image_fill_arrays(splitPlanes, strides, split.data(), dst, width, height, 1);
                sws_scale(whole, probe->data, probe->linesize, 0, height, planes, strides);
                Job job;
                job.frame = probe;
                std::copy(splitPlanes, splitPlanes + 4, job.planes);
                std::copy(strides, strides + 4, job.strides);
                for (const Band& b : bands_)
                    convertBand(b, job);
                same = one == split;
            }
        }
        av_frame_free(&probe);
    }
    if (!same) {
        reset();
        return false;
    }
    // One worker fewer than bands, because the thread calling scale converts too.
    for (std::size_t i = 1; i < bands_.size(); ++i)
        workers_.emplace_back([this] {
            std::unique_lock l(lock_);
            for (;;) {
                work_.wait(l, [this] { return stop_ || next_ < count_; });
                if (stop_)
                    return;
                takeBands(l);
            }
        });
    return true;
}

void BandedScaler::convertBand(const Band& band, const Job& job) const
{
    const AVFrame& f = *job.frame;
    const std::uint8_t* src[4] = {};
    std::uint8_t* dst[4] = {};
    for (int p = 0; p < 4; ++p) {
        if (f.data[p])
            src[p] = f.data[p] + static_cast<std::ptrdiff_t>(band.top >> srcShift_[p]) * f.linesize[p];
        if (job.planes[p])
            dst[p] = job.planes[p] + static_cast<std::ptrdiff_t>(band.top >> dstShift_[p]) * job.strides[p];
    }
    sws_scale(band.sws, src, f.linesize, 0, band.lines, dst, job.strides);
}

// Called with the lock held; converts bands until none is left to take.
void BandedScaler::takeBands(std::unique_lock<std::mutex>& lock)
{
    while (next_ < count_) {
        const Band& band = bands_[next_++];
        const Job job = job_;
        lock.unlock();
        convertBand(band, job);
        lock.lock();
        if (++done_ == count_)
            finished_.notify_all();
    }
}

void BandedScaler::scale(const AVFrame& frame, std::uint8_t* const planes[4], const int strides[4])
{
    std::unique_lock l(lock_);
    job_.frame = &frame;
    std::copy(planes, planes + 4, job_.planes);
    std::copy(strides, strides + 4, job_.strides);
    next_ = 0;
    done_ = 0;
    count_ = bands_.size();
    l.unlock();
    work_.notify_all();
    l.lock();
    takeBands(l);
    // Waiting for finished bands, not just taken ones, keeps the frame and planes in use only
    // until scale returns.
    finished_.wait(l, [this] { return done_ == count_; });
    count_ = 0;
    next_ = 0;
}

} // namespace mrv::pesgrove
