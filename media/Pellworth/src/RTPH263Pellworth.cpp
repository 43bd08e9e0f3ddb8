#include "mrv/pellworth/RTPH263Pellworth.h"
#include "mrv/pellworth/SonyH263Pellworth.h"

namespace mrv::pellworth {

namespace {
constexpr int kGrowStep = 10240;
}

RTPH263Pellworth::RTPH263Pellworth()
{
    user_sample_format_ = 2;
}

RTPH263Pellworth::~RTPH263Pellworth()
{
    mt_destroy();
    if (slot_)
        buffer_.ReleaseFrame(slot_);
}

int RTPH263Pellworth::Initialize()
{
    started_ = false;
    RestartWith(slot_);
    return 0;
}

int RTPH263Pellworth::ReceiveSample(void*, void* data, int length)
{
    if (!data || length <= 0)
        return 0;
    const std::uint8_t* packet = static_cast<const std::uint8_t*>(data);
    const int h = rtp::HeaderLength(packet, length);
    if (h < 0)
        return 0;
    const std::uint8_t* p = packet + h;
    int n = rtp::WithoutPadding(packet, p, length);
    const std::uint64_t ts = ts_.Next(packet);
    if (!slot_ && !(slot_ = TakeSlot()))
        return 0; // no free slot: the packet is dropped
    if (rtp::PayloadType(packet) == 34) {
        if (n < 4)
            return 0;
        const int skip = !(p[0] & 0x80) ? 4 : !(p[0] & 0x40) ? 8 : 12;
        const int sbit = (p[0] >> 3) & 7;
        const int ebit = p[0] & 7;
        if (n <= skip)
            return 0;
        const std::uint8_t* body = p + skip;
        int bodyLength = n - skip;
        if (sbit != 0 && slot_->length > 0) {
            // The first byte is shared with the end of the last packet.
            slot_->data[slot_->length - 1] |= static_cast<std::uint8_t>(body[0] & (0xFF >> sbit));
            ++body;
            --bodyLength;
        }
        slot_->Append(body, bodyLength, kGrowStep);
        if (ebit != 0 && slot_->length > 0)
            slot_->data[slot_->length - 1] &= static_cast<std::uint8_t>(0xFF << ebit);
    } else {
        if (n < 2)
            return 0;
        const bool psc = p[0] & 0x04;
        const bool vrc = p[0] & 0x02;
        const int plen = ((p[0] & 1) << 5) | (p[1] >> 3);
        const int skip = 2 + (vrc ? 1 : 0) + plen;
        if (n < skip)
            return 0;
        if (psc) {
            static constexpr std::uint8_t kZero[2] = {0, 0};
            slot_->Append(kZero, 2, kGrowStep);
        }
        slot_->Append(p + skip, n - skip, kGrowStep);
    }
    if (!rtp::Marker(packet))
        return 0;
    const int type = SonyH263Pellworth::PictureType(slot_->data, slot_->length);
    if (!started_ && type != 1) {
        slot_->Reset();
        return 0;
    }
    started_ = true;
    slot_->type = type == 1 ? 2 : 3;
    slot_->timestamp = ts;
    if (buffer_.PushFrame(slot_) < 0)
        return 0;
    slot_ = TakeSlot();
    return 1;
}

} // namespace mrv::pellworth
