#pragma once
// Pictures as image files, for diagnostics and snapshots.
#include <cstdint>
#include <string>

namespace mrv::pesgrove {

// Writes a picture in colour code `colour` (the 24- and 32-bit codes) as a
// PNG file; false when the code is not one of those or the file cannot be
// written.
bool SavePng(const std::string& path, const void* picture, int width, int height, int pitch, int colour);

} // namespace mrv::pesgrove
