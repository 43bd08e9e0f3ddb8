#include "liveviewer/PtzPadSpeeds.h"

#include <algorithm>
#include <cmath>

namespace mrv::client {

double PadRaw(double pos, double size) { return size > 0 ? pos * 200.0 / size - 100.0 : 0.0; }

std::int16_t PadRound(double value)
{
    // nearbyint rounds in the default mode: to nearest, halves to even.
    return static_cast<std::int16_t>(std::nearbyint(std::clamp(value, -32768.0, 32767.0)));
}

std::int16_t PadDeadZoneClamp(std::int32_t value)
{
    if (value > -2 && value < 2)
        return 0;
    return static_cast<std::int16_t>(std::clamp(value, -100, 100));
}

std::int16_t PadCurve(std::int16_t value)
{
    // v' = (e^(|v| L / 50) − 1) × 15 / (A − 1) with A = (√(4·15² + 4000) +
    // 100) / 30 = 17/3 and L = ln A: 50 gives 15 and 100 gives 100.
    static const double a = (std::sqrt(4.0 * 15 * 15 + 4000.0) + 100.0) / 30.0;
    static const double l = std::log(a);
    const double magnitude = (std::exp(std::abs(static_cast<double>(value)) * l / 50.0) - 1.0) * 15.0 / (a - 1.0);
    const std::int16_t shaped = PadRound(std::min(magnitude, 32767.0));
    return value < 0 ? static_cast<std::int16_t>(-shaped) : shaped;
}

} // namespace mrv::client
