#pragma once
// The wireless configuration of the camera's wireless interface.
#include "Falloway/rest/CWirelessSecurity.h"

namespace mrv::falloway::resthikvision {

class CWireless : public CRESTObject {
public:
    bool enabled = false;
    std::string wirelessNetworkMode;
    std::string channel;
    std::string ssid;
    bool wmmEnabled = false;
    CWirelessSecurity WirelessSecurity;
    int Reset() override;

protected:
    const char* rootName() const override { return "Wireless"; }
    bool versioned() const override { return true; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
