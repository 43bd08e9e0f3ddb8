#pragma once
// H.265 over RTP (RFC 7798): single NAL units, aggregation packets (AP) and
// fragmentation units (FU) become access units in Annex-B form, each NAL
// after 00 00 00 01. A frame ends at the RTP marker, or where a new picture
// begins (first slice segment of a picture, or a parameter set, delimiter
// or prefix SEI after a picture) when the marker was lost.
//
// ReceiveSample(header = parameter-set record or null, data = RTP packet,
// length = payload bytes after the RTP header). The record is a 32-bit
// little-endian total size (counting its own 4 bytes) followed by the VPS,
// SPS and PPS of the session description behind start codes; it opens the
// first frame so the decoder can start from it. Streams that carry decoding
// order numbers (sprop-max-don-diff above 0) are not supported.
#include "mrv/pellworth/MRV_Pellworth.h"

#include "mrv/pellworth/RtpCommon.h"

namespace mrv::pellworth {

class RTPH265Pellworth : public MRV_Pellworth {
public:
    RTPH265Pellworth();
    ~RTPH265Pellworth() override;
    int ReceiveSample(void* header, void* data, int length) override;
    int Initialize() override;
    int GetSampleFormat() override { return user_sample_format_; }

    // NAL unit type of the 2-byte NAL header at `nal`.
    static int NalType(const std::uint8_t* nal) { return (nal[0] >> 1) & 0x3F; }

protected:
    int ParseSample() override { return DeliverNext(); }
    // 0 for a frame opening with a parameter set, 1 for one opening with an
    // intra random access picture, 2 otherwise.
    int ReportedType(const CBufferedFrame& frame) override;

private:
    int handleUnit(const std::uint8_t* nal, int length, bool last, std::uint64_t ts);
    int handleFragment(const std::uint8_t* payload, int length, bool marker, std::uint64_t ts);
    // Pushes the slot when it holds a picture; 1 when a frame was pushed.
    int pushIfPicture();
    bool beginUnit(int type, std::uint64_t ts);
    void lost();

    CBufferedFrame* slot_ = nullptr;
    rtp::Timestamps ts_;
    rtp::Sequence seq_;
    bool started_ = false;
    bool waiting_ = true;
    bool fu_active_ = false;
    bool has_picture_ = false;
    const std::uint8_t* record_ = nullptr;
    int record_length_ = 0;
};

} // namespace mrv::pellworth
