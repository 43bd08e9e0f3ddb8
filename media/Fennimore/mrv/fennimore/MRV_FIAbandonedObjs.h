#pragma once
// Abandoned or removed objects: reports (metadata kind 10, payload the rule
// id) every object the kernel's still-foreground starts to show, once while
// it stays tracked.
#include "mrv/fennimore/ObjectAnalyticsFilter.h"

namespace mrv::fennimore {

class MRV_FIAbandonedObjs : public ObjectAnalyticsFilter {
public:
    MRV_FIAbandonedObjs();
    ~MRV_FIAbandonedObjs() override;
    MRV_FIAbandonedObjs(const MRV_FIAbandonedObjs&) = delete;
    MRV_FIAbandonedObjs& operator=(const MRV_FIAbandonedObjs&) = delete;

    // At least 28 bytes: kernel parameters, show mode, exclusion polygons,
    // rule id and kernel parameter F. A block shorter than its counts claim
    // is refused with 1 and nothing changes.
    int SetFilterProps(const void* props, int size) override;

    std::int16_t ruleId() const { return _rule; }

private:
    void _checkconditions() override;
    void drawOverlays() override;
    int motionLastArgument() const override { return _f; }

    std::int16_t _rule = 0;
    std::int16_t _f = 0;
    RectTrack_DLL _tracks;
};

} // namespace mrv::fennimore
