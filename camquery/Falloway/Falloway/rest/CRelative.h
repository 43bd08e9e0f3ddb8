#pragma once
// A move relative to the picture (click to centre).
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CRelative : public CRESTObject {
public:
    int positionX = 0;
    int positionY = 0;
    int relativeZoom = 0;
    int Reset() override;

protected:
    const char* rootName() const override { return "Relative"; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
