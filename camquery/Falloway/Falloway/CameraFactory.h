#pragma once
// Picks the handler class for a relay setting and a make.
#include "Falloway/CCamera.h"

#include <memory>
#include <string>

namespace mrv::falloway {

// A non-empty relay list gives the relay handler whatever the brand; else the
// brand picks its handler, CNone for every make without one. Returns null
// when no handler could be made.
std::shared_ptr<CCamera> createCamera(const std::string& dispatcher, int32_t brand);

} // namespace mrv::falloway
