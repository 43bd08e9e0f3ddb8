#include "mrv/pellworth/SonyH264BSPellworth.h"

namespace mrv::pellworth {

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
        const int q = FindBytes(u, n, kSeiEnd, 4, 4);
        if (q < 0 || q + 4 >= n)
            return;
        t = u[q + 4] & 0x1F;
        ref = q;
    } else {
        // Later units of the same access unit often follow short start
        // codes (00 00 01), which the splitter leaves inside this unit.
        static constexpr std::uint8_t kShortStart[3] = {0, 0, 1};
        while (t == 6 || t == 7 || t == 8) {
            const int q = FindBytes(u, n, kShortStart, 3, ref + 5);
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

} // namespace mrv::pellworth
