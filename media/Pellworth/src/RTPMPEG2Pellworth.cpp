#include "mrv/pellworth/RTPMPEG2Pellworth.h"

namespace mrv::pellworth {

namespace {
constexpr int kGrowStep = 10240;
}

RTPMPEG2Pellworth::RTPMPEG2Pellworth()
{
    user_sample_format_ = 6;
}

RTPMPEG2Pellworth::~RTPMPEG2Pellworth()
{
    mt_destroy();
    if (slot_)
        buffer_.ReleaseFrame(slot_);
}

int RTPMPEG2Pellworth::Initialize()
{
    started_ = false;
    waiting_ = true;
    seq_.Reset();
    RestartWith(slot_);
    return 0;
}

int RTPMPEG2Pellworth::ReceiveSample(void*, void* data, int length)
{
    if (!data || length <= 0)
        return 0;
    const auto* packet = static_cast<const std::uint8_t*>(data);
    const std::uint64_t ts = ts_.Next(packet);
    const int headerLength = rtp::HeaderLength(packet, length);
    if (headerLength < 0)
        return 0;
    const std::uint8_t* p = packet + headerLength;
    const int n = rtp::WithoutPadding(packet, p, length);
    if (n <= 4)
        return 0;
    // Video-specific header: MBZ T TR | TR | AN N S B E P | FBV BFC FFV FFC.
    const bool t = p[0] & 0x04;
    const bool s = p[2] & 0x20;
    const bool b = p[2] & 0x10;
    const int picType = p[2] & 0x07;
    const int skip = t ? 8 : 4;
    if (n <= skip)
        return 0;
    const std::uint8_t* body = p + skip;
    const int bodyLength = n - skip;
    // A packet that can start decoding: it carries a sequence header, or
    // begins an I picture.
    const bool entry = s || (b && picType == 1 && bodyLength >= 4 && body[0] == 0 && body[1] == 0 && body[2] == 1
                             && (body[3] == 0x00 || body[3] == 0xB8));
    const std::uint16_t seq = seq_.Read(packet);
    if (!seq_.Continues(seq)) {
        if (slot_)
            slot_->Reset();
        log::ilog_info("Seq Error. Discard buff\n");
        if (!entry) {
            waiting_ = true;
            seq_.Store(seq);
            log::ilog_info("Discard on Seq Error\n");
            return 0;
        }
    }
    seq_.Store(seq);
    if (waiting_) {
        if (!entry) {
            log::ilog_info("Discard\n");
            return 0;
        }
        waiting_ = false;
    }
    if (!slot_ && !(slot_ = TakeSlot()))
        return 0; // no free slot: the packet is dropped
    if (slot_->length == 0) {
        slot_->type = picType == 1 ? 2 : 3;
        slot_->timestamp = ts;
    }
    if (!slot_->Append(body, bodyLength, kGrowStep)) {
        slot_->Reset();
        waiting_ = true;
        return 0;
    }
    if (!rtp::Marker(packet))
        return 0;
    if (buffer_.PushFrame(slot_) < 0)
        return 0;
    started_ = true;
    slot_ = TakeSlot();
    return 1;
}

} // namespace mrv::pellworth
