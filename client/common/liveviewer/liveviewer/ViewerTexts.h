#pragma once
// The language texts that name things in the live viewer's captions and
// user-log entries: the operator client's, or the alarm console's for its
// copy.
#include <cstdint>

namespace mrv::client {

struct ViewerTexts {
    std::int32_t camera = 144;       // the kind "camera" in user-log entries
    std::int32_t fullScreen = 434;   // leaving full screen
    std::int32_t noLiveRight = 1029; // shown in place of the picture of a camera the user may not watch
    std::int32_t activation = 136;   // an output activation
    std::int32_t ownSettings = 459;  // the camera's own settings in the profile list
    std::int32_t resolutionTextOffset = 0; // added to "#N" resolution names
    static ViewerTexts Client() { return {}; }
    static ViewerTexts AlarmConsole() { return {6, 547, 551, 548, 532, 30}; }
};

} // namespace mrv::client
