#pragma once
// An absolute pan, tilt and zoom position.
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CAbsoluteHigh : public CRESTObject {
public:
    int elevation = 0;    // tilt
    int azimuth = 0;      // pan
    int absoluteZoom = 0; // zoom
    int Reset() override;

protected:
    const char* rootName() const override { return "AbsoluteHigh"; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
