#pragma once
// MPEG-1/2 video over RTP (the MPEG video-specific header of each packet):
// a picture is the packets up to the marker bit. After a loss, packets wait
// for a sequence header or the start of an I picture.
//
// ReceiveSample(header unused, data = RTP packet, length = payload bytes
// after the RTP header).
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pellworth/RtpCommon.h"

namespace mrv::pellworth {

class RTPMPEG2Pellworth : public MRV_Pellworth {
public:
    RTPMPEG2Pellworth();
    ~RTPMPEG2Pellworth() override;
    int ReceiveSample(void* header, void* data, int length) override;
    int Initialize() override;
    int GetSampleFormat() override { return user_sample_format_; }

protected:
    int ParseSample() override { return DeliverNext(); }
    int ReportedType(const CBufferedFrame& frame) override { return frame.type == 2 ? 1 : 2; }

private:
    CBufferedFrame* slot_ = nullptr;
    rtp::Timestamps ts_;
    rtp::Sequence seq_;
    bool started_ = false;
    bool waiting_ = true;
};

} // namespace mrv::pellworth
