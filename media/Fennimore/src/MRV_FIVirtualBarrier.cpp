#include "mrv/fennimore/MRV_FIVirtualBarrier.h"

#include <cstring>
#include <tuple>

namespace mrv::fennimore {

MRV_FIVirtualBarrier::MRV_FIVirtualBarrier() : ObjectAnalyticsFilter(512, true) {}

MRV_FIVirtualBarrier::~MRV_FIVirtualBarrier()
{
    if (_barrierHandle != nullptr && _barrier.MRV_VBARRIER_Finalize != nullptr)
        _barrier.MRV_VBARRIER_Finalize(_barrierHandle);
    _reset();
}

int MRV_FIVirtualBarrier::SetFilterProps(const void* props, int size)
{
    const auto* block = static_cast<const std::uint8_t*>(props);
    // Parse everything first, so that a bad block changes nothing.
    auto i16 = [&](int at) {
        std::int16_t v;
        std::memcpy(&v, block + at, 2);
        return v;
    };
    const auto saved = std::make_tuple(_a, _b, _c, _d, _show, _exclusions);
    int at = parseCommon(block, size);
    if (at < 0)
        return 1;
    std::vector<RegionDef> regions;
    std::vector<ConditionDef> conditions;
    bool ok = at + 2 <= size;
    if (ok) {
        const int count = i16(at);
        at += 2;
        ok = count >= 0;
        for (int r = 0; ok && r < count; ++r) {
            if (at + 4 > size) {
                ok = false;
                break;
            }
            RegionDef def{i16(at), {}};
            const int n = i16(at + 2);
            at += 4;
            if (n < 0 || at + 4 * n > size) {
                ok = false;
                break;
            }
            for (int k = 0; k < n; ++k)
                def.polygon.points.push_back({i16(at + 4 * k), i16(at + 4 * k + 2)});
            at += 4 * n;
            regions.push_back(std::move(def));
        }
    }
    if (ok && at + 2 <= size) {
        const int count = i16(at);
        at += 2;
        if (count < 0 || at + 6 * count > size)
            ok = false;
        for (int k = 0; ok && k < count; ++k)
            conditions.push_back({i16(at + 6 * k), i16(at + 6 * k + 2), i16(at + 6 * k + 4)});
    } else if (ok) {
        ok = false;
    }
    if (!ok) {
        std::tie(_a, _b, _c, _d, _show, _exclusions) = saved;
        return 1;
    }
    _regions = std::move(regions);
    _conditions = std::move(conditions);
    return 0;
}

int MRV_FIVirtualBarrier::_intilibs()
{
    if (ObjectAnalyticsFilter::_intilibs() != 0)
        return 1;
    _barrier.setLibraryPath(_motion.libraryPath());
    if (_barrier.Load() != 0 || _barrier.Bind(-1) != 0)
        return 1;
    return 0;
}

void MRV_FIVirtualBarrier::_initConditions()
{
    if (_barrierHandle != nullptr)
        _barrier.MRV_VBARRIER_Finalize(_barrierHandle);
    _barrierHandle = _barrier.MRV_VBARRIER_Init(kAnalysisWidth, kAnalysisHeight);
    if (_barrierHandle == nullptr)
        return;
    for (const RegionDef& r : _regions) {
        std::vector<MRV_POINT> pts = toFrame(r.polygon);
        for (MRV_POINT& p : pts) {
            p.x = static_cast<std::int32_t>(static_cast<float>(p.x) / _sx);
            p.y = static_cast<std::int32_t>(static_cast<float>(p.y) / _sy);
        }
        _barrier.MRV_VBARRIER_AddRegion(_barrierHandle, pts.data(), static_cast<int>(pts.size()), r.id);
    }
    for (const ConditionDef& c : _conditions)
        _barrier.MRV_VBARRIER_AddCondition(_barrierHandle, c.c1, c.c2, c.c0);
}

void MRV_FIVirtualBarrier::_checkconditions()
{
    if (_barrierHandle == nullptr)
        return;
    for (const Slot& s : _slots) {
        if (s.rect.empty() || s.count <= _c / 4 || s.count < 2)
            continue;
        const MRV_POINT& prev = s.centres[static_cast<std::size_t>(s.count - 2)];
        const MRV_POINT& last = s.centres[static_cast<std::size_t>(s.count - 1)];
        const std::int16_t v = _barrier.MRV_VBARRIER_CheckConditions(_barrierHandle, &prev, &last);
        if (v != -1)
            sendRecord(FILTER_ID_BARRIER, v);
    }
}

void MRV_FIVirtualBarrier::drawOverlays()
{
    for (int i = 0; i < kSlots; ++i) {
        const Slot& s = _slots[static_cast<std::size_t>(i)];
        if (s.rect.empty() || s.count <= _c / 4)
            continue;
        for (int k = 1; k < s.count; ++k) {
            const MRV_POINT& a = s.centres[static_cast<std::size_t>(k - 1)];
            const MRV_POINT& b = s.centres[static_cast<std::size_t>(k)];
            drawLine(static_cast<int>(a.x * _sx), static_cast<int>(a.y * _sy), static_cast<int>(b.x * _sx),
                     static_cast<int>(b.y * _sy), slotColour(i));
        }
    }
    _DrawRects(true);
    for (const RegionDef& r : _regions)
        outlinePolygon(toFrame(r.polygon), 0x008000);
    _DrawExclRegions();
}

} // namespace mrv::fennimore
