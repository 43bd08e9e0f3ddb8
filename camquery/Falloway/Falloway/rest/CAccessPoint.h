#pragma once
// One access point the wireless interface has detected.
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CAccessPoint : public CRESTObject {
public:
    int id = 0;
    std::string wirelessNetworkMode;
    std::string channel;
    std::string ssid;
    int speed = 0;
    int signalStrength = 0;
    std::string securityMode;
    int Reset() override;

protected:
    const char* rootName() const override { return "accessPoint"; }
    bool versioned() const override { return true; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
