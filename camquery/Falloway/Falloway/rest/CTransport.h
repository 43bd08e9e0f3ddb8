#pragma once
// How a stream is carried.
#include "Falloway/rest/CControlProtocolList.h"
#include "Falloway/rest/CMulticast.h"
#include "Falloway/rest/CUnicast.h"

namespace mrv::falloway::resthikvision {

class CTransport : public CRESTObject {
public:
    int rtspPortNo = 0;
    int maxPacketSize = 0; // read only
    int sourcePortNo = 0;
    std::unique_ptr<CControlProtocolList> ControlProtocolList;
    std::unique_ptr<CUnicast> Unicast;
    std::unique_ptr<CMulticast> Multicast;
    int Reset() override;

protected:
    const char* rootName() const override { return "Transport"; }
    bool versioned() const override { return false; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
