#include "mrv/pellworth/RTPH265Pellworth.h"

#include <cstring>

namespace mrv::pellworth {

namespace {
constexpr int kGrowStep = 10240;
constexpr std::uint8_t kStartCode[4] = {0, 0, 0, 1};
constexpr int kMaxRecord = 65536;

enum : int { kNalIrapFirst = 16, kNalIrapLast = 23, kNalVps = 32, kNalSps = 33, kNalPps = 34, kNalAud = 35,
             kNalPrefixSei = 39, kNalAp = 48, kNalFu = 49 };

bool isPicture(int type) { return type < 32; }
bool isIrap(int type) { return type >= kNalIrapFirst && type <= kNalIrapLast; }
bool isParameterSet(int type) { return type >= kNalVps && type <= kNalPps; }
// Units that may only come before the first slice of a picture: seen after
// a picture, they open the next access unit.
bool opensAccessUnit(int type)
{
    return (type >= kNalVps && type <= kNalAud) || type == kNalPrefixSei || (type >= 41 && type <= 44);
}
// A decoder can start from a random access picture or the parameter sets
// that precede one.
bool canStart(int type) { return isIrap(type) || isParameterSet(type); }
} // namespace

RTPH265Pellworth::RTPH265Pellworth()
{
    user_sample_format_ = 7;
}

RTPH265Pellworth::~RTPH265Pellworth()
{
    mt_destroy();
    if (slot_)
        buffer_.ReleaseFrame(slot_);
}

int RTPH265Pellworth::Initialize()
{
    started_ = false;
    seq_.Reset();
    waiting_ = true;
    fu_active_ = false;
    has_picture_ = false;
    RestartWith(slot_);
    return 0;
}

int RTPH265Pellworth::ReportedType(const CBufferedFrame& frame)
{
    if (frame.length < 6)
        return 2;
    const int type = NalType(frame.data + 4);
    return isParameterSet(type) ? 0 : isIrap(type) ? 1 : 2;
}

void RTPH265Pellworth::lost()
{
    if (slot_)
        slot_->Reset();
    has_picture_ = false;
    fu_active_ = false;
}

int RTPH265Pellworth::pushIfPicture()
{
    if (!slot_ || !has_picture_)
        return 0;
    const int first = slot_->length >= 6 ? NalType(slot_->data + 4) : -1;
    slot_->type = first == kNalVps ? 1 : isIrap(first) ? 2 : isPicture(first) ? 3 : -1;
    has_picture_ = false;
    if (buffer_.PushFrame(slot_) < 0) {
        slot_->Reset(); // the buffer has stopped: the slot stays ours
        return 0;
    }
    started_ = true;
    slot_ = TakeSlot();
    return 1;
}

// Makes the slot ready for a unit of `type`; false when there is no slot.
bool RTPH265Pellworth::beginUnit(int type, std::uint64_t ts)
{
    if (!slot_ && !(slot_ = TakeSlot()))
        return false; // no free slot: this unit is dropped
    if (slot_->length == 0) {
        slot_->type = type;
        slot_->timestamp = ts;
        // The session's parameter sets go before the first picture unless
        // the stream brings its own.
        if (!started_ && record_ && !isParameterSet(type)) {
            int n = record_length_;
            if (n >= 4 && std::memcmp(record_ + n - 4, kStartCode, 4) == 0)
                n -= 4;
            slot_->Append(record_, n, kGrowStep);
        }
    }
    return true;
}

int RTPH265Pellworth::ReceiveSample(void* header, void* data, int length)
{
    if (!data || length <= 0)
        return 0;
    const auto* packet = static_cast<const std::uint8_t*>(data);
    if (rtp::PayloadType(packet) != payload_type_)
        return 0;
    const std::uint64_t ts = ts_.Next(packet);
    record_ = nullptr;
    record_length_ = 0;
    if (header) {
        std::uint32_t total = 0;
        std::memcpy(&total, header, 4);
        if (total > 4 && total <= kMaxRecord) {
            record_ = static_cast<const std::uint8_t*>(header) + 4;
            record_length_ = static_cast<int>(total) - 4;
        }
    }
    const int headerLength = rtp::HeaderLength(packet, length);
    if (headerLength < 0)
        return 0;
    const std::uint8_t* payload = packet + headerLength;
    const int plen = rtp::WithoutPadding(packet, payload, length);
    if (plen < 3)
        return 0;
    const bool marker = rtp::Marker(packet);
    const int type = NalType(payload);

    // Lost packets: the frame being built is gone; wait for a unit the
    // decoder can start from.
    const std::uint16_t seq = seq_.Read(packet);
    if (!seq_.Continues(seq)) {
        log::ilog_info("Seq Error. Discard buff\n");
        lost();
        waiting_ = true;
    }
    seq_.Store(seq);

    int result = 0;
    if (type == kNalAp) {
        int off = 2;
        while (off + 2 <= plen) {
            const int size = (payload[off] << 8) | payload[off + 1];
            off += 2;
            if (size > plen - off)
                break;
            if (size >= 2) {
                const bool last = off + size + 2 > plen;
                if (handleUnit(payload + off, size, last && marker, ts) > 0)
                    result = 1;
            }
            off += size;
        }
        return result;
    }
    if (type == kNalFu)
        return handleFragment(payload, plen, marker, ts);
    if (type > kNalFu)
        return 0; // PACI and unspecified types carry nothing to decode
    return handleUnit(payload, plen, marker, ts);
}

int RTPH265Pellworth::handleUnit(const std::uint8_t* nal, int length, bool last, std::uint64_t ts)
{
    const int type = NalType(nal);
    if (waiting_) {
        if (!canStart(type)) {
            log::ilog_info("Discard\n");
            return 0;
        }
        waiting_ = false;
    }
    int result = 0;
    // A new picture begins at its first slice segment
    // (first_slice_segment_in_pic_flag, the first bit after the NAL header)
    // or at a unit that only comes before one.
    if (has_picture_ && ((isPicture(type) && length > 2 && (nal[2] & 0x80)) || opensAccessUnit(type)))
        result = pushIfPicture();
    if (!beginUnit(type, ts))
        return result;
    slot_->Append(kStartCode, 4, kGrowStep);
    slot_->Append(nal, length, kGrowStep);
    if (isPicture(type))
        has_picture_ = true;
    if (last && pushIfPicture())
        result = 1;
    return result;
}

int RTPH265Pellworth::handleFragment(const std::uint8_t* payload, int length, bool marker, std::uint64_t ts)
{
    const std::uint8_t fu = payload[2];
    const bool start = (fu & 0x80) != 0;
    const bool end = (fu & 0x40) != 0;
    const int type = fu & 0x3F;
    if (!start) {
        if (!fu_active_ || !slot_)
            return 0; // a fragment whose start was not seen
        slot_->Append(payload + 3, length - 3, kGrowStep);
        if (end) {
            fu_active_ = false;
            if (marker)
                return pushIfPicture();
        }
        return 0;
    }
    if (waiting_) {
        if (!canStart(type)) {
            log::ilog_info("Discard\n");
            return 0;
        }
        waiting_ = false;
    }
    int result = 0;
    if (has_picture_ && ((isPicture(type) && length > 3 && (payload[3] & 0x80)) || opensAccessUnit(type)))
        result = pushIfPicture();
    if (!beginUnit(type, ts))
        return result;
    // The NAL header is rebuilt from the payload header with the
    // fragment's own type.
    const std::uint8_t rebuilt[2] = {static_cast<std::uint8_t>((payload[0] & 0x81) | (type << 1)), payload[1]};
    slot_->Append(kStartCode, 4, kGrowStep);
    slot_->Append(rebuilt, 2, kGrowStep);
    slot_->Append(payload + 3, length - 3, kGrowStep);
    if (isPicture(type))
        has_picture_ = true;
    fu_active_ = !end;
    if (end && marker && pushIfPicture())
        result = 1;
    return result;
}

} // namespace mrv::pellworth
