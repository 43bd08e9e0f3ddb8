#pragma once
// Body of an output trigger ("high" or "low").
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CIOPortData : public CRESTObject {
public:
    std::string outputState;
    int Reset() override;

protected:
    const char* rootName() const override { return "IOPortData"; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
