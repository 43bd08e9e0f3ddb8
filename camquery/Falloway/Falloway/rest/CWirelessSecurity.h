#pragma once
// Security of the wireless interface: "WEP" (exact) carries the WEP
// settings, "disable" nothing more, any other mode the WPA settings.
#include "Falloway/rest/CWEP.h"
#include "Falloway/rest/CWPA.h"

namespace mrv::falloway::resthikvision {

class CWirelessSecurity : public CRESTObject {
public:
    std::string securityMode;
    CWEP WEP;
    CWPA WPA;
    int Reset() override;

protected:
    const char* rootName() const override { return "WirelessSecurity"; }
    bool versioned() const override { return false; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
