#pragma once
// The control protocols the camera offers for a stream.
#include "Falloway/rest/CControlProtocol.h"

namespace mrv::falloway::resthikvision {

class CControlProtocolList : public CRESTObject {
public:
    std::vector<std::unique_ptr<CControlProtocol>> protocols;
    int Reset() override;

protected:
    const char* rootName() const override { return "ControlProtocolList"; }
    bool versioned() const override { return false; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
