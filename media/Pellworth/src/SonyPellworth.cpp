#include "mrv/pellworth/SonyPellworth.h"

#include "mrv/log/mrvlog.h"

#include <cstring>

namespace mrv::pellworth {

namespace {
// Offset of `pattern` in `data` from `from`, or -1.
int findBytes(const std::uint8_t* data, int length, const std::uint8_t* pattern, int n, int from)
{
    for (int i = from < 0 ? 0 : from; i + n <= length; ++i) {
        if (std::memcmp(data + i, pattern, static_cast<std::size_t>(n)) == 0)
            return i;
    }
    return -1;
}
} // namespace

void SonyByteStreamPellworth::SetOnNewSampleCallBack(PellworthSink sink, void* user)
{
    user_sink_ = sink;
    user_value_ = user;
    MRV_Pellworth::SetOnNewSampleCallBack(&SonyByteStreamPellworth::filter, this);
}

int SonyByteStreamPellworth::Initialize()
{
    SetUnitMarkers();
    return MJPGPellworth::Initialize();
}

void SonyByteStreamPellworth::filter(void* self, void* data, int length, int ts)
{
    auto* p = static_cast<SonyByteStreamPellworth*>(self);
    if (data && length > 0)
        p->OnUnit(static_cast<const std::uint8_t*>(data), length, ts);
}

bool SonyByteStreamPellworth::Aggregate(const std::uint8_t* unit, int length, int limit)
{
    if (static_cast<std::int64_t>(aggregate_.size()) + length > limit)
        return false;
    aggregate_.insert(aggregate_.end(), unit, unit + length);
    return true;
}

void SonyByteStreamPellworth::Deliver(int ts)
{
    if (user_sink_ && !aggregate_.empty())
        user_sink_(user_value_, aggregate_.data(), static_cast<int>(aggregate_.size()), ts);
    aggregate_.clear();
}

// --- H.263 -----------------------------------------------------------------

void SonyH263Pellworth::SetUnitMarkers()
{
    SetMarkers(std::string("jpeg\r\n\r\n", 8), "--myboundary", false, false);
}

int SonyH263Pellworth::PictureType(const std::uint8_t* u, int n)
{
    if (n < 8)
        return 2;
    if ((u[3] & 0x1C) == 0x1C) {
        const int v = ((u[4] & 3) * 2) + (u[5] >> 7);
        if (v == 1)
            return (u[7] & 0x1C) ? 2 : 1;
        return (u[5] & 0x70) ? 2 : 1;
    }
    return (u[4] & 2) ? 2 : 1;
}

void SonyH263Pellworth::OnUnit(const std::uint8_t* unit, int length, int ts)
{
    aggregate_.assign(unit, unit + length);
    current_type_ = PictureType(unit, length);
    Deliver(ts);
}

// --- H.264 -----------------------------------------------------------------

void SonyH264BSPellworth::SetUnitMarkers()
{
    const std::string sc("\0\0\0\1", 4);
    SetMarkers(sc, sc, true, false);
}

void SonyH264BSPellworth::OnUnit(const std::uint8_t* u, int n, int ts)
{
    if (n < 5)
        return;
    int t = u[4] & 0x1F;
    int ref = 0;
    if (t == 6) {
        static constexpr std::uint8_t kSeiEnd[4] = {0x80, 0, 0, 1};
        const int q = findBytes(u, n, kSeiEnd, 4, 4);
        if (q < 0 || q + 4 >= n)
            return;
        t = u[q + 4] & 0x1F;
        ref = q;
    } else {
        // Later units of the same access unit often follow short start
        // codes (00 00 01), which the splitter leaves inside this unit.
        static constexpr std::uint8_t kShortStart[3] = {0, 0, 1};
        while (t == 6 || t == 7 || t == 8) {
            const int q = findBytes(u, n, kShortStart, 3, ref + 5);
            if (q < 0 || q + 3 >= n) {
                t = 7;
                break;
            }
            t = u[q + 3] & 0x1F;
            ref = q - 1;
        }
    }
    if (t == 1 && n < 100 && ref + 5 < n && u[ref + 5] == 0x9D)
        return;
    if (!started_) {
        if (t == 1)
            return;
        started_ = true;
    }
    if (!Aggregate(u, n, kMaxAccessUnit))
        return; // would pass the largest access unit: the unit is lost
    const int first = aggregate_.size() > 4 ? aggregate_[4] & 0x1F : -1;
    current_type_ = first == 5 ? 1 : first == 7 ? 0 : 2;
    if (t == 1 || t == 5)
        Deliver(ts);
}

// --- MPEG-2 ----------------------------------------------------------------

void SonyMPEG2Pellworth::SetUnitMarkers()
{
    const std::string sc("\0\0\1", 3);
    SetMarkers(sc, sc, true, false);
}

// A picture is its headers (sequence, GOP, picture) and its slices: it is
// complete when the next picture, GOP or sequence header begins.
void SonyMPEG2Pellworth::OnUnit(const std::uint8_t* u, int n, int ts)
{
    if (n < 4)
        return;
    const int c = u[3];
    static constexpr std::uint8_t kPicture[4] = {0, 0, 1, 0};
    const int held = static_cast<int>(aggregate_.size());
    const int pic = findBytes(aggregate_.data(), held, kPicture, 4, 0);
    if ((c == 0x00 || c == 0xB3 || c == 0xB8) && pic >= 0) {
        if (config_seen_) {
            current_type_ = 0;
        } else if (pic + 5 < held) {
            const int p = (aggregate_[static_cast<std::size_t>(pic + 5)] >> 3) & 7;
            if (p <= 3)
                current_type_ = p + 1;
        }
        config_seen_ = false;
        Deliver(ts);
    }
    if (c == 0xB3)
        config_seen_ = true;
    Aggregate(u, n, SonyH264BSPellworth::kMaxAccessUnit * 4);
}

// --- MPEG-4 ----------------------------------------------------------------

void SonyMPEG4Pellworth::SetUnitMarkers()
{
    const std::string sc("\0\0\1", 3);
    SetMarkers(sc, sc, true, false);
}

void SonyMPEG4Pellworth::OnUnit(const std::uint8_t* u, int n, int ts)
{
    if (n < 4)
        return;
    if (!Aggregate(u, n, SonyH264BSPellworth::kMaxAccessUnit * 4)) {
        aggregate_.clear();
        return;
    }
    static constexpr std::uint8_t kVop[4] = {0, 0, 1, 0xB6};
    const int c = u[3];
    if (c == 0x20 || c == 0xB0) {
        config_seen_ = true;
        if (findBytes(u, n, kVop, 4, 0) < 0)
            return;
    } else if (c == 0x21) {
        log::ilog_info("0x21\n");
        return;
    } else if (c != 0xB6) {
        if (findBytes(u, n, kVop, 4, 0) < 0)
            return;
    }
    if (config_seen_) {
        current_type_ = 0;
    } else {
        const int at = findBytes(aggregate_.data(), static_cast<int>(aggregate_.size()), kVop, 4, 0);
        if (at >= 0 && at + 4 < static_cast<int>(aggregate_.size()))
            current_type_ = (aggregate_[static_cast<std::size_t>(at + 4)] >> 6) + 1;
    }
    config_seen_ = false;
    Deliver(ts);
}

} // namespace mrv::pellworth
