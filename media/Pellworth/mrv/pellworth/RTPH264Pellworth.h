#pragma once
// H.264 over RTP: single NAL units, STAP-A and FU-A packets become access
// units in Annex-B form (each NAL after 00 00 00 01), cut where the slice
// header shows a new picture.
//
// ReceiveSample(header = parameter-set record or null, data = RTP packet,
// length = payload bytes after the RTP header). The record is a 32-bit
// little-endian total size (counting its own 4 bytes) followed by NAL units
// behind start codes.
#include "mrv/pellworth/MRV_Pellworth.h"

#include "mrv/pellworth/RtpCommon.h"
#include "mrv/pellworth/StreamHeaders.h"

namespace mrv::pellworth {

class RTPH264Pellworth : public MRV_Pellworth {
public:
    RTPH264Pellworth();
    ~RTPH264Pellworth() override;
    int ReceiveSample(void* header, void* data, int length) override;
    int Initialize() override;
    int GetSampleFormat() override { return user_sample_format_; }

    const H264SpsInfo& Sps() const { return sps_; }

protected:
    int ParseSample() override { return DeliverNext(); }
    int ReportedType(const CBufferedFrame& frame) override;

private:
    struct SliceInfo {
        int frame_num = -1;
        int pps_id = -1;
        int field_pic = -1;
        int bottom_field = -1;
        int nal_ref_idc = -1;
        int idr = -1;
        int idr_pic_id = -1;
        int poc = -1; // pic_order_cnt_lsb, or the first POC delta
    };
    int handleUnit(const std::uint8_t* packet, const std::uint8_t* nal, int length, std::uint64_t ts);
    bool readSlice(const std::uint8_t* nal, int length, SliceInfo& s) const;
    bool pushSlot(std::uint64_t ts, int type);
    static bool holdsPicture(const CBufferedFrame& f);

    CBufferedFrame* slot_ = nullptr;
    rtp::Timestamps ts_;
    rtp::Sequence seq_;
    bool started_ = false;
    bool waiting_ = true;
    bool fu_active_ = false;
    int prev_type_ = -1;
    SliceInfo prev_;
    H264SpsInfo sps_;
    const std::uint8_t* record_ = nullptr;
    int record_length_ = 0;
};

} // namespace mrv::pellworth
