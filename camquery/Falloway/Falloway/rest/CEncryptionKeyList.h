#pragma once
// The WEP key (one key).
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CEncryptionKeyList : public CRESTObject {
public:
    std::string encryptionKey;
    int Reset() override;

protected:
    const char* rootName() const override { return "EncryptionKeyList"; }
    bool versioned() const override { return false; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
