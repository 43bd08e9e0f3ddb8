#pragma once
// Unicast transport of a stream (read only).
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CUnicast : public CRESTObject {
public:
    bool enabled = true;
    int Reset() override;

protected:
    const char* rootName() const override { return "Unicast"; }
    bool versioned() const override { return false; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
