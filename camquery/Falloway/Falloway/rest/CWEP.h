#pragma once
// WEP settings.
#include "Falloway/rest/CEncryptionKeyList.h"

namespace mrv::falloway::resthikvision {

class CWEP : public CRESTObject {
public:
    std::string authenticationType;
    int defaultTransmitKeyIndex = 0;
    int wepKeyLength = 0;
    std::string keyType;
    CEncryptionKeyList EncryptionKeyList;
    int Reset() override;

protected:
    const char* rootName() const override { return "WEP"; }
    bool versioned() const override { return false; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
