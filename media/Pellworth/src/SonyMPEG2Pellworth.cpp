#include "mrv/pellworth/SonyMPEG2Pellworth.h"

#include "mrv/pellworth/SonyH264BSPellworth.h"

namespace mrv::pellworth {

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
    const int pic = FindBytes(aggregate_.data(), held, kPicture, 4, 0);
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

} // namespace mrv::pellworth
