#pragma once
// Answer to a device information query (never written).
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CDeviceInfo : public CRESTObject {
public:
    std::string deviceName;
    int deviceID = 0;
    std::string deviceDescription;
    std::string deviceLocation;
    std::string systemContact;
    std::string model;
    std::string serialNumber;
    std::string macAddress;
    std::string firmwareVersion;
    std::string firmwareReleaseDate;
    std::string bootVersion;
    std::string bootReleasedDate;
    std::string hardwareVersion;
    int Reset() override;

protected:
    const char* rootName() const override { return "DeviceInfo"; }
    bool versioned() const override { return true; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
