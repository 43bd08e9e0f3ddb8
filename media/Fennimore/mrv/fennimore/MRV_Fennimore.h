#pragma once
// The filter chain: up to 15 filters, borrowed from the host, run in order
// over each decoded frame. Calling order: construct; SetMetaDataCallback;
// AddFilter and SetFilterProps; Initialize with the decoder's frame header
// (this also sets the chain's pitch to the format's natural line length);
// SetDestination with the output buffer; per frame the decoder writes into
// GetPTR() with GetPitch() bytes per line, then Transform. After adding or
// removing a filter, Initialize again. One thread at a time.
#include "mrv/fennimore/IVideoFilter.h"

namespace mrv::fennimore {

// Receives metadata records: (user value, record, record length) -> result.
using MetaDataCallback = int (*)(void* user, void* data, int length);

int DefMetaDataCB(void* user, void* data, int length);

class MRV_Fennimore {
public:
    static constexpr int kMaxFilters = 15;

    MRV_Fennimore() = default;
    MRV_Fennimore(const MRV_Fennimore&) = delete;
    MRV_Fennimore& operator=(const MRV_Fennimore&) = delete;

    // Takes the first free place; ignored when all 15 are taken.
    void AddFilter(IVideoFilter* filter);
    // Filters behind the removed one move forward; absent filters are ignored.
    void RemoveFilter(IVideoFilter* filter);
    // 0 when every filter accepted the format; 1 for an unsupported colour
    // code (no filter touched) or when a filter refused (later ones untouched).
    int Initialize(const FrameHeader* header);
    // Runs the filters; 1 when one of them failed (the rest did not run).
    int Transform();
    void SetDestination(std::uint8_t* destination);
    void SetPitch(int pitch);
    std::uint8_t* GetPTR();
    int GetPitch();
    // The format after all filters.
    void GetBitmapInfo(FrameHeader* header) const;
    // A null callback restores the default, which ignores every record.
    void SetMetaDataCallback(MetaDataCallback callback, void* user);
    // Event 1 hands a metadata record to the callback and returns its result;
    // event 2 marks the format as changed; others return 0.
    int _fi_sendEvent(IVideoFilter* sender, int event, void* data, int length);

    IVideoFilter* filterAt(int index) const
    {
        return index >= 0 && index < kMaxFilters ? _filters[index] : nullptr;
    }
    bool formatChanged() const { return _formatChanged != 0; }

private:
    int _getfreeidx() const;
    int findfilter(const IVideoFilter* filter) const;

    MetaDataCallback _callback = DefMetaDataCB;
    void* _user = nullptr;
    int _formatChanged = 0;
    std::uint8_t* _dest = nullptr;
    int _pitch = 0;
    FrameHeader _inHeader{};
    FrameHeader _outHeader{};
    IVideoFilter* _filters[kMaxFilters] = {};
};

} // namespace mrv::fennimore
