#pragma once
// The base of the camera byte streams over HTTP (H.263, H.264, MPEG-2,
// MPEG-4): the marker splitter cuts start-code units and a filter on the
// delivery side hands each to the codec's variant, which reassembles them
// into pictures before they reach the caller's sink.
#include "mrv/pellworth/MJPGPellworth.h"

namespace mrv::pellworth {

class SonyByteStreamPellworth : public MJPGPellworth {
public:
    ~SonyByteStreamPellworth() override { mt_destroy(); }
    void SetOnNewSampleCallBack(PellworthSink sink, void* user) override;
    int Initialize() override;

protected:
    // One unit from the splitter, on the delivery thread.
    virtual void OnUnit(const std::uint8_t* unit, int length, int ts) = 0;
    virtual void SetUnitMarkers() = 0;
    void Deliver(int ts);
    bool Aggregate(const std::uint8_t* unit, int length, int limit = 1 << 30);
    // Offset of `pattern` (`n` bytes) in `data` from `from`, or -1.
    static int FindBytes(const std::uint8_t* data, int length, const std::uint8_t* pattern, int n, int from);

    PellworthSink user_sink_ = nullptr;
    void* user_value_ = nullptr;
    std::vector<std::uint8_t> aggregate_;
    bool config_seen_ = false;

private:
    static void filter(void* self, void* data, int length, int ts);
};

} // namespace mrv::pellworth
