#pragma once
// Every readable property of a model record object, named as the interface
// names it, in the interface's slot order. Flags are "1" or "0"; MaxFR and
// Resolutions appear once per TV standard (MaxFR0, MaxFR1, Resolutions0,
// Resolutions1). Used by diagnostics.
#include "CHawkridge.h"

#include <string>
#include <utility>
#include <vector>

namespace mrv::hawkridge {

std::vector<std::pair<std::string, std::string>> propertiesInSlotOrder(const CHawkridge& h);

} // namespace mrv::hawkridge
