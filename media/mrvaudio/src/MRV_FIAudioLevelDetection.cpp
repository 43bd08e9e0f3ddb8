/*
 * Measures the RMS and peak level of 16-bit PCM blocks and reports them as metadata through the
 * filter chain, leaving the samples unchanged. A report is due when the RMS crosses the threshold,
 * for the first block after new settings, and for every block at threshold 0; intervalMs_ can hold
 * back all but that first one. above_ and sinceReportMs_ carry the state of the last report from
 * block to block.
 */
#include "mrv/varnock/MRV_FIAudioLevelDetection.h"

#include "mrv/varnock/MRV_Varnock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mrv::varnock {

int MRV_FIAudioLevelDetection::Initialize(const AUDIOINFO& pcm)
{
    if (pcm.bitsPerSample != 16 || pcm.channels <= 0 || pcm.sampleRate <= 0)
        return 1;
    info_ = pcm;
    sinceReportMs_ = -1;
    above_ = false;
    return 0;
}

int MRV_FIAudioLevelDetection::SetFilterProps(const void* props, int length)
{
    if (length < 0 || length > 8 || (length > 0 && !props))
        return -2;
    // Missing bytes count as 0: four bytes set the threshold alone and give an interval of 0.
    std::int32_t v[2] = {0, 0};
    if (length > 0)
        std::memcpy(v, props, static_cast<std::size_t>(length));
    if (v[0] < 0 || v[0] > 1000 || v[1] < 0)
        return -2;
    threshold_ = v[0];
    intervalMs_ = v[1];
    // New settings: the next block is reported whatever came before.
    sinceReportMs_ = -1;
    above_ = false;
    return 0;
}

int MRV_FIAudioLevelDetection::Transform(std::uint8_t* pcm, int length)
{
    const int samples = length / 2;
    if (samples <= 0 || info_.sampleRate <= 0)
        return 0;
    double sum = 0;
    int peak = 0;
    for (int i = 0; i < samples; ++i) {
        std::int16_t s;
        std::memcpy(&s, pcm + 2 * i, 2);
        const int a = s == INT16_MIN ? 32768 : std::abs(s);
        peak = std::max(peak, a);
        sum += static_cast<double>(s) * s;
    }
    // Levels run from 0 to 1000 of full scale: a steady 16384 gives 500.
    const int rms = static_cast<int>(std::lround(std::sqrt(sum / samples) * 1000.0 / 32768.0));
    const int peakLevel = static_cast<int>(static_cast<std::int64_t>(peak) * 1000 / 32768);
    lastRms_ = rms;
    const std::int64_t blockMs = static_cast<std::int64_t>(samples) * 1000 / (info_.sampleRate * info_.channels);
    if (sinceReportMs_ >= 0)
        sinceReportMs_ += blockMs;
    const bool above = rms >= threshold_;
    const bool report = threshold_ == 0 || above != above_ || sinceReportMs_ < 0;
    // A crossing held back by the interval is reported once it has passed.
    if (!report || (intervalMs_ > 0 && sinceReportMs_ >= 0 && sinceReportMs_ < intervalMs_) || !chain_)
        return 0;
    // Changed on a report only, so a held-back crossing stays pending: with a 200 ms interval and
    // 20 ms blocks it goes out with the tenth block after the last report, if the level is still
    // across.
    above_ = above;
    sinceReportMs_ = 0;
    std::int32_t record[4] = {kFilterId, 8, rms, peakLevel};
    chain_->SendMetaData(record, sizeof record);
    return 0;
}

} // namespace mrv::varnock
