#pragma once
// The access points the wireless interface has detected.
#include "Falloway/rest/CAccessPoint.h"

namespace mrv::falloway::resthikvision {

class CAccessPointList : public CRESTObject {
public:
    std::vector<std::unique_ptr<CAccessPoint>> accessPoints;
    int Reset() override;

protected:
    const char* rootName() const override { return "accessPointList"; }
    bool versioned() const override { return false; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
