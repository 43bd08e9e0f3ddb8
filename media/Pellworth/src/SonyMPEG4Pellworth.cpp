#include "mrv/pellworth/SonyMPEG4Pellworth.h"

#include "mrv/pellworth/SonyH264BSPellworth.h"

#include "mrv/log/mrvlog.h"

namespace mrv::pellworth {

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
        if (FindBytes(u, n, kVop, 4, 0) < 0)
            return;
    } else if (c == 0x21) {
        log::ilog_info("0x21\n");
        return;
    } else if (c != 0xB6) {
        if (FindBytes(u, n, kVop, 4, 0) < 0)
            return;
    }
    if (config_seen_) {
        current_type_ = 0;
    } else {
        const int at = FindBytes(aggregate_.data(), static_cast<int>(aggregate_.size()), kVop, 4, 0);
        if (at >= 0 && at + 4 < static_cast<int>(aggregate_.size()))
            current_type_ = (aggregate_[static_cast<std::size_t>(at + 4)] >> 6) + 1;
    }
    config_seen_ = false;
    Deliver(ts);
}

} // namespace mrv::pellworth
