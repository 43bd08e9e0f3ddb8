#pragma once
// Answer listing the presets, in document order.
#include "Falloway/rest/CPTZPreset.h"

namespace mrv::falloway::resthikvision {

class CPTZPresetList : public CRESTObject {
public:
    std::vector<std::unique_ptr<CPTZPreset>> presets;
    int Reset() override;

protected:
    const char* rootName() const override { return "PTZPresetList"; }
    bool versioned() const override { return true; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
