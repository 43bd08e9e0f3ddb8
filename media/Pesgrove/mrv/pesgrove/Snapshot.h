#pragma once
// Pictures as image files and byte copies, for diagnostics, snapshots and
// read-outs.
#include <cstdint>
#include <string>
#include <vector>

namespace mrv::pesgrove {

// Writes a picture in colour code `colour` (the 24- and 32-bit codes) as a
// PNG file; false when the code is not one of those or the file cannot be
// written.
bool SavePng(const std::string& path, const void* picture, int width, int height, int pitch, int colour);

// A YUY2 or YV12 picture (colour codes kColourYUY2, kColourYV12; `pitch`
// bytes per luma line, YV12's chroma planes of (height + 1) / 2 lines each)
// as 24-bit B, G, R lines of `width` pixels, converted
// by libswscale (BT.601, limited range); false for any other colour code or a
// conversion that fails.
bool YuvToBgr24(const void* picture, int colour, int width, int height, int pitch, std::vector<std::uint8_t>& out);

} // namespace mrv::pesgrove
