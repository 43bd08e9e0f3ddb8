#include "mrv/pellworth/RTPMPEG4Pellworth.h"

#include <cstring>

namespace mrv::pellworth {

namespace {
constexpr int kGrowStep = 2048;
constexpr std::uint32_t kMaxConfig = 1500;
} // namespace

RTPMPEG4Pellworth::RTPMPEG4Pellworth() = default;

RTPMPEG4Pellworth::~RTPMPEG4Pellworth()
{
    mt_destroy();
    if (slot_)
        buffer_.ReleaseFrame(slot_);
}

int RTPMPEG4Pellworth::Initialize()
{
    started_ = false;
    RestartWith(slot_);
    return 0;
}

int RTPMPEG4Pellworth::ReceiveSample(void* header, void* data, int length)
{
    if (!data || length <= 0)
        return 0;
    const auto* packet = static_cast<const std::uint8_t*>(data);
    const int pt = rtp::PayloadType(packet);
    if (pt >= 72 && pt <= 76)
        return 0; // RTCP
    if (!slot_ && !(slot_ = TakeSlot()))
        return 0; // no free slot: the packet is dropped
    const std::uint16_t seq = rtp::SequenceNumber(packet);
    if (!seq_.Continues(seq)) {
        log::ilog_info("RTP Sequence Number mismatch. Discarding packets\n");
        started_ = false;
        slot_->Reset();
    }
    seq_.Store(seq);
    const std::uint64_t ts = ts_.Next(packet);
    const int headerLength = rtp::HeaderLength(packet, length);
    if (headerLength < 0)
        return 0;
    const std::uint8_t* p = packet + headerLength;
    const int n = rtp::WithoutPadding(packet, p, length);
    if (n <= 0)
        return 0;
    if (!started_) {
        const bool headed = n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1
            && (p[3] == 0xB0 || p[3] == 0x20 || p[3] == 0x21 || p[3] == 0x00 || p[3] == 0x01);
        if (!headed) {
            std::uint32_t configLength = 0;
            if (header)
                std::memcpy(&configLength, header, 4);
            if (!header || (configLength & 0x10000) || configLength > kMaxConfig || configLength == 0) {
                slot_->Reset();
                return 0;
            }
            slot_->Reset();
            slot_->Append(static_cast<const std::uint8_t*>(header) + 4, static_cast<int>(configLength), kGrowStep);
        }
    }
    started_ = true;
    if (!slot_->Append(p, n, kGrowStep)) {
        slot_->Reset();
        started_ = false;
        return 0;
    }
    if (!rtp::Marker(packet))
        return 0;
    const std::uint8_t* f = slot_->data;
    int type = 3;
    if (slot_->length >= 4) {
        switch (f[3]) {
        case 0xB0: case 0x20: case 0x00: case 0x21: case 0x01: type = 1; break;
        case 0xB3: type = 2; break;
        case 0xB6: type = slot_->length >= 5 && (f[4] & 0xC0) == 0 ? 2 : 3; break;
        default: type = 3;
        }
    }
    slot_->type = type;
    slot_->timestamp = ts;
    if (buffer_.PushFrame(slot_) < 0)
        return 0;
    slot_ = TakeSlot();
    return 1;
}

} // namespace mrv::pellworth
