#pragma once
// One video stream of the camera.
#include "Falloway/rest/CAudio.h"
#include "Falloway/rest/CTransport.h"
#include "Falloway/rest/CVideo.h"

namespace mrv::falloway::resthikvision {

class CStreamingChannel : public CRESTObject {
public:
    int id = 0;
    std::string channelName; // read only
    bool enabled = true;     // read only
    std::unique_ptr<CTransport> Transport;
    std::unique_ptr<CVideo> Video;
    std::unique_ptr<CAudio> Audio;
    int Reset() override;

    // After ParseXML: writes the Video members into the received document in
    // place and gives its text, so that a settings change sends back every
    // setting it did not touch. Without a received document: BuildXML's text.
    std::string updatedXML();

protected:
    const char* rootName() const override { return "StreamingChannel"; }
    bool versioned() const override { return true; }
    void writeMembers(pugi::xml_node root) override;
    void readMembers(pugi::xml_node root) override;
};

} // namespace mrv::falloway::resthikvision
