#include "camerapages/PresetNumbering.h"

#include <cmath>

namespace mrv::client::ptz {

PresetNumbers PresetNumbersFor(const QString& make, const QString& model, int num)
{
    auto range = [](long from, long to, long minus = 0) { return PresetNumbers{from, to, minus, false}; };
    if (make == QLatin1String("PANASONIC"))
        return range(1, 8);
    if (make == QLatin1String("SONY"))
        return range(1, 16);
    if (make == QLatin1String("DLINK") || make == QLatin1String("VIVOTEK"))
        return range(0, 19);
    if (make == QLatin1String("CISCO"))
        return range(1, 9, 1);
    if (make == QLatin1String("HIKVISION") || make == QLatin1String("TRUVISION"))
        return range(1, 256);
    if (make == QLatin1String("3S")) {
        if (!model.contains(QLatin1String("3S S")))
            return range(0, 63);
        // Channel n's presets start at 16 to the power n - 1; beyond 16 bits
        // the camera's numbering cannot be used.
        const double start = num == 1 ? 0 : std::pow(16.0, num - 1);
        if (start + 15 > 32767)
            return range(0, -1);
        return range(static_cast<long>(start), static_cast<long>(start) + 15);
    }
    PresetNumbers own;
    own.ownNumbers = true;
    return own;
}

std::int16_t LowestFreeNumber(const PresetNumbers& numbers, const std::vector<long>& used)
{
    if (numbers.ownNumbers)
        return 0;
    for (long n = numbers.from; n <= numbers.to; ++n) {
        bool taken = false;
        for (long u : used)
            taken = taken || u == n;
        if (!taken)
            return static_cast<std::int16_t>(n - numbers.minus);
    }
    return -1;
}

std::optional<PresetAddWay> PresetAddWayFor(const QString& make, int apiVersion, const QString& model)
{
    if (make == QLatin1String("PANASONIC") && apiVersion != 4)
        return PresetAddWay{8, true, 0};
    if (make == QLatin1String("SONY"))
        return PresetAddWay{16, true, 0};
    if (make == QLatin1String("DLINK") || make == QLatin1String("VIVOTEK"))
        return PresetAddWay{19, false, 0};
    if (make == QLatin1String("CISCO"))
        return PresetAddWay{8, false, 1};
    if (make == QLatin1String("3S"))
        return PresetAddWay{model.contains(QLatin1String("3S S")) ? 32767 : 63, true, 0};
    if (make == QLatin1String("TRUVISION") || make == QLatin1String("HIKVISION"))
        return PresetAddWay{256, true, 0};
    return std::nullopt;
}

} // namespace mrv::client::ptz
