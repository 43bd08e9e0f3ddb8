#pragma once
// The arithmetic of both PTZ pads: a mouse coordinate as a speed, the dead
// zone around the centre and the shaped pad's curve.
#include <cstdint>

namespace mrv::client {

// Pad arithmetic shared by both pads. A mouse coordinate `pos` on a pad
// `size` pixels wide (or high) as a speed: pos × 200 / size − 100, rounded
// to the nearest integer (halves to even); the caller negates it for y.
double PadRaw(double pos, double size);
std::int16_t PadRound(double value);
// Magnitudes below 2 become 0 (jitter around the centre), the rest is held
// to -100..100.
std::int16_t PadDeadZoneClamp(std::int32_t value);
// The shaped pad's curve: small movements give fine speeds (50 gives 15,
// 100 stays 100), with the sign of the input.
std::int16_t PadCurve(std::int16_t value);

} // namespace mrv::client
