#pragma once
// A control protocol offered for a stream (read only).
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CControlProtocol : public CRESTObject {
public:
    std::string streamingTransport;
    int Reset() override;

protected:
    const char* rootName() const override { return "ControlProtocol"; }
    bool versioned() const override { return false; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
