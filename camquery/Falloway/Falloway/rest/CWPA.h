#pragma once
// WPA settings.
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CWPA : public CRESTObject {
public:
    std::string algorithmType;
    std::string sharedKey;
    int wpaKeyLength = 0;
    int Reset() override;

protected:
    const char* rootName() const override { return "WPA"; }
    bool versioned() const override { return false; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
