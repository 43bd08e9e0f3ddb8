#pragma once
// One PTZ preset.
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CPTZPreset : public CRESTObject {
public:
    bool enabled = false;
    int id = 0;
    std::string presetName;
    int Reset() override;

protected:
    const char* rootName() const override { return "PTZPreset"; }
    bool versioned() const override { return true; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
