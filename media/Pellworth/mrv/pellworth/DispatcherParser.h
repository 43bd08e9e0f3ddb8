#pragma once
// Frames of the stream relay: each sample is one frame, optionally behind a
// header block that carries its timestamp ("x-mrv-timestamp").
//
// ReceiveSample(header unused, data = one relay sample, length).
#include "mrv/pellworth/MRV_Pellworth.h"

namespace mrv::pellworth {

class DispatcherParser : public MRV_Pellworth {
public:
    explicit DispatcherParser(int format) : format_(format) {}
    ~DispatcherParser() override;
    int ReceiveSample(void* header, void* data, int length) override;
    int Initialize() override;
    int GetSampleFormat() override { return format_; }

    // The frame type of a relay frame in decoder format `format`.
    static int FrameType(int format, const std::uint8_t* frame, int length);

protected:
    int ParseSample() override { return DeliverNext(); }

private:
    CBufferedFrame* slot_ = nullptr;
    int format_;
};

} // namespace mrv::pellworth
