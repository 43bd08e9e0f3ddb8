#pragma once
// Encoder settings of a stream. Integers are kept in the camera's own units.
#include "Falloway/rest/CRESTObject.h"

namespace mrv::falloway::resthikvision {

class CVideo : public CRESTObject {
public:
    bool enabled = true; // read only
    int videoInputChannelID = 0;
    std::string videoCodecType;
    std::string videoScanType; // read only
    int videoResolutionWidth = 0;
    int videoResolutionHeight = 0;
    std::string videoQualityControlType;
    int constantBitRate = 0;     // written when above 0
    int fixedQuality = -1;       // written when not -1
    int maxFrameRate = 0;
    int keyFrameInterval = 0;    // written when above 0
    int BPFrameInterval = 0;
    std::string mirrorStatus;    // written when not empty
    int rotationDegree = 0;
    std::string snapShotImageType; // read only
    int Reset() override;

    // Writes into an existing Video element (of a received document) the
    // members that differ from what the element says: elements it holds are
    // changed in place, and one it lacks is appended only when its member was
    // changed. Everything else the element holds, and every setting the
    // camera did not send, stays as the camera sent it.
    void applyTo(pugi::xml_node video) const;

protected:
    const char* rootName() const override { return "Video"; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
