#pragma once
// Hands this module's windows to the windows below it that open them: the
// motion detection editor of the general page and the positions page of
// the camera properties window. Programs showing camera properties call it
// once at start.
namespace mrv::client::camerapages {

void Install();

} // namespace mrv::client::camerapages
