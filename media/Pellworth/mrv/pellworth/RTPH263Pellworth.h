#pragma once
// H.263 over RTP, both payload formats: H.263+ (dynamic payload types, a
// two-byte header whose P bit stands for the elided 00 00 of a picture start)
// and the older format of payload type 34 (modes A, B and C, with bit
// offsets at the packet edges). Frames end at the marker bit.
//
// ReceiveSample(header unused, data = RTP packet, length = payload bytes
// after the RTP header), the call form of every RTP parser; the RTSP client
// passes the payload pointer as header, which is not needed.
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pellworth/RtpCommon.h"

namespace mrv::pellworth {

class RTPH263Pellworth : public MRV_Pellworth {
public:
    RTPH263Pellworth();
    ~RTPH263Pellworth() override;
    int ReceiveSample(void* header, void* data, int length) override;
    int Initialize() override;
    int GetSampleFormat() override { return user_sample_format_; }

protected:
    int ParseSample() override { return DeliverNext(); }
    int ReportedType(const CBufferedFrame& frame) override { return frame.type == 2 ? 0 : 1; }

private:
    CBufferedFrame* slot_ = nullptr;
    rtp::Timestamps ts_;
    bool started_ = false;
};

} // namespace mrv::pellworth
