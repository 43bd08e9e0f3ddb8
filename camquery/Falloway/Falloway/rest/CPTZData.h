#pragma once
// Body of the PTZ move requests: either pan, tilt and zoom speeds, or the
// present AbsoluteHigh / Relative positions.
#include "Falloway/rest/CAbsoluteHigh.h"
#include "Falloway/rest/CRelative.h"

namespace mrv::falloway::resthikvision {

class CPTZData : public CRESTObject {
public:
    std::unique_ptr<CAbsoluteHigh> AbsoluteHigh;
    std::unique_ptr<CRelative> Relative;
    int pan = 0;
    int tilt = 0;
    int zoom = 0;
    int Reset() override;

protected:
    const char* rootName() const override { return "PTZData"; }
    bool versioned() const override { return true; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
