#pragma once
// Multicast transport of a stream.
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CMulticast : public CRESTObject {
public:
    bool enabled = true; // read only
    std::string destIPAddress;
    int destPortNo = 0;
    int Reset() override;

protected:
    const char* rootName() const override { return "Multicast"; }
    bool versioned() const override { return false; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
