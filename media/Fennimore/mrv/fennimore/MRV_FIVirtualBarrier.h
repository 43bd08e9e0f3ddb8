#pragma once
// Virtual barrier: reports (metadata kind 9, payload int16) when a tracked
// object's movement satisfies one of the configured region conditions.
#include "mrv/fennimore/ObjectAnalyticsFilter.h"

namespace mrv::fennimore {

class MRV_FIVirtualBarrier : public ObjectAnalyticsFilter {
public:
    MRV_FIVirtualBarrier();
    ~MRV_FIVirtualBarrier() override;
    MRV_FIVirtualBarrier(const MRV_FIVirtualBarrier&) = delete;
    MRV_FIVirtualBarrier& operator=(const MRV_FIVirtualBarrier&) = delete;

    // At least 28 bytes: kernel parameters, show mode, exclusion polygons,
    // regions and conditions (thousandths). A block shorter than its counts
    // claim is refused with 1 and nothing changes. Applies at the next
    // Initialize (the show mode from the next frame).
    int SetFilterProps(const void* props, int size) override;

private:
    struct RegionDef {
        std::int16_t id;
        Polygon polygon;
    };
    struct ConditionDef {
        std::int16_t c0, c1, c2;
    };
    int _intilibs() override;
    void _initConditions() override;
    void _checkconditions() override;
    void drawOverlays() override;
    int motionLastArgument() const override { return 0; }

    std::vector<RegionDef> _regions;
    std::vector<ConditionDef> _conditions;
    IVBARRIER _barrier;
    SegmentDet_DLL _segments;
    GradientDet_DLL _gradients;
    RectTrack_DLL _tracks;
    void* _barrierHandle = nullptr;
};

} // namespace mrv::fennimore
