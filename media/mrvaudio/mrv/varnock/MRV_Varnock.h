#pragma once
// The audio filter chain of the camera control. The chain runs its filters
// (IAudioFilter) in order over each block of decoded 16-bit PCM; a filter
// may change the block (the chain's output is GetPCM / GetPCMSZ) and may hand
// results to the host as metadata records laid out as the video chain's:
// int32 filter id, int32 payload length, payload. One thread at a time,
// except that props may be set by the host under its own lock.
#include "mrv/varnock/IAudioFilter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mrv::varnock {

// Receives metadata records: (user value, record, record length) -> result.
using MetaDataCallback = int (*)(void* user, void* data, int length);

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

} // namespace mrv::varnock
