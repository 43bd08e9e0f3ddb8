#pragma once
// The camera's answer to a write request.
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CResponseStatus : public CRESTObject {
public:
    std::string requestURL;
    int statusCode = 0;
    std::string statusString;
    int Reset() override;

protected:
    const char* rootName() const override { return "ResponseStatus"; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
