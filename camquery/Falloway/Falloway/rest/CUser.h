#pragma once
// Body of a user account change. The password is written when set and
// never read back.
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CUser : public CRESTObject {
public:
    int id = 0;
    std::string userName;
    std::string password;
    std::string priority;
    std::string ipAddress;
    std::string macAddress;
    std::string userLevel;
    int Reset() override;

protected:
    const char* rootName() const override { return "User"; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
