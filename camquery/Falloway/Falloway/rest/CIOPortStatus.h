#pragma once
// Answer to an input query.
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CIOPortStatus : public CRESTObject {
public:
    int ioPortID = 0;
    std::string ioPortType;
    std::string ioState;
    bool hasIoState = false; // whether the answer held an ioState element
    int Reset() override;

protected:
    const char* rootName() const override { return "IOPortStatus"; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
