#pragma once
// The interface of a filter of the audio filter chain (MRV_Varnock): it
// works in place on each block of decoded 16-bit PCM and may hand results to
// the host as metadata records through the chain it belongs to.
#include "mrv/audio/AudioFormat.h"

#include <cstdint>

namespace mrv::varnock {

using AUDIOINFO = mrv::audio::AUDIOINFO;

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

} // namespace mrv::varnock
