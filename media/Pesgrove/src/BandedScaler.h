#pragma once
// Colour conversion of one picture size split into horizontal bands that
// several threads convert at once: a 1080p RGB32 conversion is bound by
// memory bandwidth more than by one core, and the live decoder has no later
// frame to overlap it with.
extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace mrv::pesgrove {

// A scaler for a same-size conversion with the decoder's colour settings
// (ITU-R BT.601, the source range as given, limited-range output).
SwsContext* MakeScaler(int width, int height, AVPixelFormat src, AVPixelFormat dst, bool fullRange);

// How many bands a picture of this size is worth splitting into (1: none).
int BandsFor(int width, int height);

class BandedScaler {
public:
    BandedScaler() = default;
    BandedScaler(const BandedScaler&) = delete;
    BandedScaler& operator=(const BandedScaler&) = delete;
    ~BandedScaler();

    // Sets up `bands` bands for the conversion `whole` performs on the whole
    // picture. Splitting is kept only where it gives the whole conversion's
    // bytes exactly (conversions that filter across lines do not): both are
    // run on a made-up picture and compared. False leaves nothing set up.
    bool setUp(SwsContext* whole, AVPixelFormat src, AVPixelFormat dst, int width, int height, bool fullRange, int bands);
    void reset();
    bool ready() const { return !bands_.empty(); }

    // Converts `frame` into the planes, each band on whichever thread takes
    // it first; the caller's thread takes bands too, so a late worker never
    // holds the picture up for more than the band it is converting.
    void scale(const AVFrame& frame, std::uint8_t* const planes[4], const int strides[4]);

private:
    struct Band {
        SwsContext* sws = nullptr;
        int top = 0, lines = 0;
    };
    struct Job {
        const AVFrame* frame = nullptr;
        std::uint8_t* planes[4] = {};
        int strides[4] = {};
    };
    void convertBand(const Band& band, const Job& job) const;
    void takeBands(std::unique_lock<std::mutex>& lock);
    void stopWorkers();

    std::vector<Band> bands_;
    int srcShift_[4] = {}; // lines per source plane line, as a shift
    int dstShift_[4] = {};
    std::vector<std::thread> workers_;
    std::mutex lock_;
    std::condition_variable work_, finished_;
    Job job_;
    std::size_t next_ = 0, done_ = 0, count_ = 0;
    bool stop_ = false;
};

} // namespace mrv::pesgrove
