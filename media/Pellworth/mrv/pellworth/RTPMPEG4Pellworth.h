#pragma once
// MPEG-4 part 2 over RTP: packets are joined up to the marker bit; the first
// frame starts with the stream's configuration (VOS/VOL headers) when the
// packets do not bring it themselves.
//
// ReceiveSample(header = configuration record or null: a 32-bit
// little-endian length L and L bytes; data = RTP packet; length = payload
// bytes after the RTP header).
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pellworth/RtpCommon.h"

namespace mrv::pellworth {

class RTPMPEG4Pellworth : public MRV_Pellworth {
public:
    RTPMPEG4Pellworth();
    ~RTPMPEG4Pellworth() override;
    int ReceiveSample(void* header, void* data, int length) override;
    int Initialize() override;
    int GetSampleFormat() override { return 1; }

protected:
    int ParseSample() override { return DeliverNext(); }
    int ReportedType(const CBufferedFrame& frame) override { return frame.type == 1 ? 0 : frame.type == 2 ? 1 : 2; }

private:
    CBufferedFrame* slot_ = nullptr;
    rtp::Timestamps ts_;
    rtp::Sequence seq_;
    bool started_ = false;
};

} // namespace mrv::pellworth
