#include "mrv/pellworth/RTPH264Pellworth.h"

#include "mrv/pellworth/BitReader.h"

#include <cstring>

namespace mrv::pellworth {

namespace {
constexpr int kGrowStep = 10240;
constexpr std::uint8_t kStartCode[4] = {0, 0, 0, 1};
constexpr int kMaxRecord = 65536;
} // namespace

RTPH264Pellworth::RTPH264Pellworth()
{
    user_sample_format_ = 3;
}

RTPH264Pellworth::~RTPH264Pellworth()
{
    mt_destroy();
    if (slot_)
        buffer_.ReleaseFrame(slot_);
}

int RTPH264Pellworth::Initialize()
{
    started_ = false;
    seq_.Reset();
    waiting_ = true;
    fu_active_ = false;
    prev_type_ = -1;
    prev_ = SliceInfo{};
    RestartWith(slot_);
    return 0;
}

int RTPH264Pellworth::ReportedType(const CBufferedFrame& frame)
{
    if (frame.length < 5)
        return 2;
    switch (frame.data[4] & 0x1F) {
    case 7: return 0;
    case 5: return 1;
    default: return 2;
    }
}

bool RTPH264Pellworth::readSlice(const std::uint8_t* nal, int length, SliceInfo& s) const
{
    const auto rbsp = Unescape(nal + 1, length - 1, 64);
    BitReader br(rbsp);
    const int nalType = nal[0] & 0x1F;
    s.nal_ref_idc = (nal[0] >> 5) & 3;
    s.idr = nalType == 5 ? 1 : 0;
    br.UE(); // first_mb_in_slice
    br.UE(); // slice_type
    s.pps_id = br.UE();
    if (sps_.separate_colour_plane)
        br.U(2);
    s.frame_num = br.U(sps_.log2_max_frame_num);
    s.field_pic = -1;
    s.bottom_field = -1;
    if (!sps_.frame_mbs_only) {
        s.field_pic = br.U(1);
        if (s.field_pic == 1)
            s.bottom_field = br.U(1);
    }
    s.idr_pic_id = s.idr ? br.UE() : -1;
    s.poc = -1;
    if (sps_.pic_order_cnt_type == 0) {
        s.poc = br.U(sps_.log2_max_poc_lsb);
    } else if (sps_.pic_order_cnt_type == 1 && !sps_.delta_pic_order_always_zero) {
        bool ok = true;
        s.poc = br.SE(ok);
        if (!ok)
            s.poc = -1;
    }
    return s.frame_num >= 0 && s.pps_id >= 0;
}

bool RTPH264Pellworth::holdsPicture(const CBufferedFrame& f)
{
    for (int i = 0; i + 3 < f.length; ++i) {
        if (f.data[i] == 0 && f.data[i + 1] == 0 && f.data[i + 2] == 1) {
            const int t = f.data[i + 3] & 0x1F;
            if (t >= 1 && t <= 5)
                return true;
            i += 2;
        }
    }
    return false;
}

bool RTPH264Pellworth::pushSlot(std::uint64_t ts, int type)
{
    const int first = slot_->length >= 5 ? slot_->data[4] & 0x1F : -1;
    slot_->type = first == 1 ? 3 : first == 5 ? 2 : first == 7 ? 1 : -1;
    if (buffer_.PushFrame(slot_) < 0)
        return false;
    started_ = true;
    slot_ = TakeSlot();
    if (slot_) {
        slot_->type = type;
        slot_->timestamp = ts;
    }
    return true;
}

int RTPH264Pellworth::ReceiveSample(void* header, void* data, int length)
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
            if (!started_ && record_length_ > 5 && (record_[4] & 0x1F) == 7) {
                // The SPS runs to the next start code of the record.
                int end = 4;
                while (end + 4 <= record_length_ && std::memcmp(record_ + end, kStartCode, 4) != 0)
                    ++end;
                if (end + 4 > record_length_)
                    end = record_length_;
                ParseH264Sps(record_ + 4, end - 4, sps_);
            }
        }
    }
    const int headerLength = rtp::HeaderLength(packet, length);
    if (headerLength < 0)
        return 0;
    const std::uint8_t* payload = packet + headerLength;
    const int plen = rtp::WithoutPadding(packet, payload, length);
    if (plen < 1)
        return 0;
    if ((payload[0] & 0x1F) == 24) {
        int result = 0;
        int off = 1;
        while (off + 2 <= plen) {
            const int size = (payload[off] << 8) | payload[off + 1];
            off += 2;
            if (size > plen - off)
                break;
            if (size > 0 && handleUnit(packet, payload + off, size, ts) > 0)
                result = 1;
            off += size;
        }
        return result;
    }
    return handleUnit(packet, payload, plen, ts);
}

int RTPH264Pellworth::handleUnit(const std::uint8_t* packet, const std::uint8_t* nal, int length, std::uint64_t ts)
{
    const int nri = nal[0] & 0x60;
    const int d = nal[0] & 0x1F;
    int fu = 0;
    if (d == 28) {
        if (length < 3)
            return 0;
        fu = nal[1];
    }
    const bool fuStart = d == 28 && (fu & 0x80);
    const bool fuEnd = d == 28 && (fu & 0x40);
    const std::uint16_t seq = seq_.Read(packet);
    // Slices of pictures that nothing refers to (nal_ref_idc 0) are still
    // pictures to show: only other unreferenced units are skipped.
    if ((nri == 0 && d != 1 && d != 28) || d == 6 || d == 9 || (d == 8 && prev_type_ != 7)) {
        seq_.Store(seq);
        return 0;
    }
    if (d == 30 || d == 31 || d == 0 || (d >= 25 && d <= 27) || d == 29)
        return 0;
    const int prior = prev_type_;
    prev_type_ = d;
    const int l = d == 28 ? fu & 0x1F : d;
    if (!seq_.Continues(seq)) {
        if (slot_)
            slot_->Reset();
        log::ilog_info("Seq Error. Discard buff\n");
        if (!(d == 5 || d == 7 || d == 8 || (l == 5 && fuStart))) {
            waiting_ = true;
            fu_active_ = false;
            seq_.Store(seq);
            log::ilog_info("Discard on Seq Error\n");
            return 0;
        }
    }
    seq_.Store(seq);
    if (waiting_) {
        if (!(l == 5 || l == 7 || l == 8) || (d == 28 && !fuStart)) {
            log::ilog_info("Discard\n");
            return 0;
        }
        waiting_ = false;
    }
    if (!slot_) {
        slot_ = TakeSlot();
        if (!slot_)
            return 0; // no free slot: this unit is dropped
    }
    if (slot_->type == -1) {
        slot_->type = l;
        slot_->timestamp = ts;
    }
    // The NAL with its real header byte in front (rebuilt for a first
    // fragment).
    std::uint8_t rebuilt = 0;
    const std::uint8_t* body = nal;
    int bodyLength = length;
    if (d == 28) {
        rebuilt = static_cast<std::uint8_t>((nal[0] & 0xE0) | (fu & 0x1F));
        body = nal + 2;
        bodyLength = length - 2;
    }
    int result = 0;
    bool newUnit = false;
    if (d == 7) {
        // Parameter sets alone (from the session description, or repeated)
        // are no picture: they stay with the slice that follows.
        newUnit = slot_->length > 0 && holdsPicture(*slot_);
    } else if ((d == 1 || d == 5) || (fuStart && (l == 1 || l == 5))) {
        SliceInfo cur;
        bool read;
        if (d == 28) {
            std::uint8_t head[64];
            const int n = bodyLength < 63 ? bodyLength : 63;
            head[0] = rebuilt;
            std::memcpy(head + 1, body, static_cast<std::size_t>(n));
            read = readSlice(head, n + 1, cur);
        } else {
            read = readSlice(nal, length, cur);
        }
        if (slot_->length > 0 && prior != 7 && prior != 8) {
            newUnit = !read || cur.frame_num != prev_.frame_num || cur.pps_id != prev_.pps_id
                || (!sps_.frame_mbs_only && cur.field_pic != prev_.field_pic)
                || (cur.bottom_field >= 0 && prev_.bottom_field >= 0 && cur.bottom_field != prev_.bottom_field)
                || (cur.nal_ref_idc != prev_.nal_ref_idc && (cur.nal_ref_idc == 0 || prev_.nal_ref_idc == 0))
                || cur.idr != prev_.idr || (cur.idr == 1 && cur.idr_pic_id != prev_.idr_pic_id)
                // Pictures nothing refers to share their frame_num: their
                // picture order count tells them apart.
                || cur.poc != prev_.poc;
        }
        prev_ = cur;
    }
    if (newUnit) {
        if (!pushSlot(ts, l))
            return 0;
        result = 1;
        if (!slot_)
            return result;
    }
    if (!started_ && record_ && slot_->length == 0) {
        int n = record_length_;
        if (n >= 4 && std::memcmp(record_ + n - 4, kStartCode, 4) == 0)
            n -= 4;
        slot_->Append(record_, n, kGrowStep);
    }
    if (d == 28) {
        if (fuStart) {
            slot_->Append(kStartCode, 4, kGrowStep);
            slot_->Append(&rebuilt, 1, kGrowStep);
            slot_->Append(body, bodyLength, kGrowStep);
            fu_active_ = !fuEnd;
            return result;
        }
        if (!fu_active_)
            return result; // a fragment whose start was not seen
        slot_->Append(body, bodyLength, kGrowStep);
        if (fuEnd)
            fu_active_ = false;
        else
            return result;
    } else {
        slot_->Append(kStartCode, 4, kGrowStep);
        slot_->Append(nal, length, kGrowStep);
    }
    if (l == 7 && !started_)
        ParseH264Sps(d == 28 ? slot_->data : nal, d == 28 ? 0 : length, sps_);
    return result;
}

} // namespace mrv::pellworth
