#pragma once
// Turns a click in a live picture into the camera's own centring command,
// chosen by the camera's make, as a relay camera query.
#include <string>

namespace mrv::relay {

class CCamInfo;

// The command URL alone (empty when the make has none, or when the picture
// has no width or height).
std::string ClickToCenterCommand(const std::string& ptzUrl, const std::string& streamPath, int make, int x, int y,
                                 int width, int height);
// The command wrapped as the record's camera query.
std::string GetClickToCenterQuery(const CCamInfo& camera, int x, int y, int width, int height);

} // namespace mrv::relay
