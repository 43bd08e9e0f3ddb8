#pragma once
// The model icons the Hawkridge library carries, as bitmap resources: bitmap
// 1000 + n is the 32 x 32 picture of model type n (1001 with an 8-bit palette,
// the others 24-bit) and 2000 + n its 16 x 16 picture (24-bit); n is the
// IconNumber of the model record. A host fills its two image lists by loading
// 1001, 1002, ... and 2001, 2002, ... until the first missing number.
// The pictures are drawn when the library is built (hawkridge_mkdb --icons);
// the background is the key colour magenta (255, 0, 255), which the image
// lists make transparent.
#include <string_view>

namespace mrv::hawkridge {

// The bitmap `id` as a BMP file; empty when the library holds no such bitmap.
std::string_view ModelBitmap(int id);

} // namespace mrv::hawkridge
