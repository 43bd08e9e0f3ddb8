#pragma once
// Translucent windows: on, the window is drawn with `alpha` (0 transparent
// .. 255 opaque); off, opaque again.
#include <cstdint>

class QWidget;

namespace mrv::player::modAlpha {

void SetFormAlpha(QWidget* form, bool on, std::uint8_t alpha);

} // namespace mrv::player::modAlpha
