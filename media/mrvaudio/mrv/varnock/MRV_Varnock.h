#pragma once
// The audio filter chain of the camera control and its one filter, the audio
// level detection. The chain runs its filters in order over each block of
// decoded 16-bit PCM; a filter may change the block (the chain's output is
// GetPCM / GetPCMSZ) and may hand results to the host as metadata records
// laid out as the video chain's: int32 filter id, int32 payload length,
// payload. One thread at a time, except that props may be set by the
// host under its own lock.
#include "mrv/audio/AudioFormat.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mrv::varnock {

using AUDIOINFO = mrv::audio::AUDIOINFO;

// Receives metadata records: (user value, record, record length) -> result.
using MetaDataCallback = int (*)(void* user, void* data, int length);

class MRV_Varnock;

class IAudioFilter {
public:
    virtual ~IAudioFilter() = default;
    // 0 when the filter works on this PCM.
    virtual int Initialize(const AUDIOINFO& pcm) = 0;
    // Runs over `length` bytes of PCM in place; 0 on success.
    virtual int Transform(std::uint8_t* pcm, int length) = 0;
    // 0 accepted, -2 refused (the filter keeps its settings).
    virtual int SetFilterProps(const void* props, int length) = 0;
    // The chain the filter belongs to (set by AddFilter), for its records.
    void SetChain(MRV_Varnock* chain) { chain_ = chain; }

protected:
    MRV_Varnock* chain_ = nullptr;
};

class MRV_Varnock {
public:
    static constexpr int kMaxFilters = 8;

    MRV_Varnock() = default;
    MRV_Varnock(const MRV_Varnock&) = delete;
    MRV_Varnock& operator=(const MRV_Varnock&) = delete;

    // 0 when every filter takes this PCM (16-bit only).
    int Initialize(const AUDIOINFO& pcm);
    // Copies the block and runs the filters over the copy; 0 on success.
    int Transform(const void* pcm, int length);
    const std::uint8_t* GetPCM() const { return pcm_.data(); }
    int GetPCMSZ() const { return static_cast<int>(pcm_.size()); }
    // Borrowed filters; a filter added twice or past the last place is
    // ignored. A filter added after Initialize is initialised at once.
    void AddFilter(IAudioFilter* filter);
    void RemoveFilter(IAudioFilter* filter);
    // A null callback drops every record.
    void SetMetaDataCallback(MetaDataCallback callback, void* user);
    // Hands a record to the callback; its result (0 without one).
    int SendMetaData(const void* record, int length);
    const AUDIOINFO& Format() const { return info_; }

private:
    std::array<IAudioFilter*, kMaxFilters> filters_{};
    AUDIOINFO info_{};
    bool initialised_ = false;
    std::vector<std::uint8_t> pcm_;
    MetaDataCallback callback_ = nullptr;
    void* user_ = nullptr;
};

// Audio level detection (filter id 20): measures each block's level and
// reports it. Props (all optional, little-endian): int32 threshold in
// thousandths of full scale (0 = report every block; otherwise a block is
// reported only when its level crosses the threshold either way), int32
// minimum report interval in milliseconds of audio (0 = no limit).
// Metadata payload (8 bytes): int32 RMS level and int32 peak level, both
// in thousandths of full scale (0 ... 1000).
class MRV_FIAudioLevelDetection : public IAudioFilter {
public:
    static constexpr int kFilterId = 20;

    int Initialize(const AUDIOINFO& pcm) override;
    int Transform(std::uint8_t* pcm, int length) override;
    int SetFilterProps(const void* props, int length) override;

    int threshold() const { return threshold_; }
    int lastRms() const { return lastRms_; }

private:
    AUDIOINFO info_{};
    int threshold_ = 0;
    int intervalMs_ = 0;
    std::int64_t sinceReportMs_ = -1; // -1: nothing reported yet
    bool above_ = false;
    int lastRms_ = 0;
};

} // namespace mrv::varnock
