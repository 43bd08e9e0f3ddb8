#pragma once
// Motion JPEG with 48-byte "MJPG" blocks inside the frames, which a filter
// on the delivery side removes before the frames reach the caller's sink.
#include "mrv/pellworth/MJPGPellworth.h"

namespace mrv::pellworth {

class CiscoMJPGPellworth : public MJPGPellworth {
public:
    ~CiscoMJPGPellworth() override { mt_destroy(); }
    void SetOnNewSampleCallBack(PellworthSink sink, void* user) override;
    // Removes the blocks in place; the new length.
    static int RemoveBlocks(std::uint8_t* data, int length);

private:
    static void filter(void* self, void* data, int length, int ts);
    PellworthSink user_sink_ = nullptr;
    void* user_value_ = nullptr;
};

} // namespace mrv::pellworth
