#pragma once
// Audio settings of a stream (read only).
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CAudio : public CRESTObject {
public:
    bool enabled = false;
    int audioInputChannelID = 0;
    std::string audioCompressionType;
    int Reset() override;

protected:
    const char* rootName() const override { return "Audio"; }
    bool versioned() const override { return false; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
