#pragma once
// Answer to a position query.
#include "Falloway/rest/CAbsoluteHigh.h"

namespace mrv::falloway::resthikvision {

class CPTZStatus : public CRESTObject {
public:
    std::unique_ptr<CAbsoluteHigh> AbsoluteHigh;
    int Reset() override;

protected:
    const char* rootName() const override { return "PTZStatus"; }
    bool versioned() const override { return true; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
