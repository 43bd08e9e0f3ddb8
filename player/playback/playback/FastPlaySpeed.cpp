/*
 * Builds the speed menu, and turns its keys or a shuttle state into a factor that label writes as
 * text.
 */
#include "playback/FastPlaySpeed.h"

#include <cmath>
#include <cstdlib>

namespace mrv::player {

QList<FastPlaySpeed::Choice> FastPlaySpeed::menu()
{
    QList<Choice> items;
    for (const char* n : {"2", "4", "8", "16", "32"})
        items.append({QStringLiteral("X") + QLatin1String(n), QStringLiteral("PlaySpeed#") + QLatin1String(n)});
    items.append({QStringLiteral("-"), QString()});
    for (const char* n : {"1/2", "1/4", "1/8", "1/16", "1/32"})
        items.append({QStringLiteral("X") + QLatin1String(n), QStringLiteral("PlaySpeed#") + QLatin1String(n)});
    return items;
}

std::optional<float> FastPlaySpeed::ofMenuKey(const QString& key)
{
    // "PlaySpeed#1/4" leaves "1/4", which becomes 1.0 / 4 = 0.25; a key without '#' fails the
    // number parse.
    const QString text = key.section(QLatin1Char('#'), 1);
    const bool fraction = text.startsWith(QLatin1String("1/"));
    bool ok = false;
    const double n = (fraction ? text.mid(2) : text).toDouble(&ok);
    if (!ok || n <= 0)
        return std::nullopt;
    return static_cast<float>(fraction ? 1.0 / n : n);
}

float FastPlaySpeed::ofShuttle(int state)
{
    // The sign is ignored: states 3 and -3 both give 2 to the power 2, so 4.
    return static_cast<float>(std::ldexp(1.0, std::abs(state) - 1));
}

QString FastPlaySpeed::label(float speed)
{
    // Rounding the reciprocal turns 0.25 into "X1/4".
    return speed >= 1 ? QStringLiteral("X") + QString::number(speed)
                      : QStringLiteral("X1/") + QString::number(std::lround(1.0 / speed));
}

} // namespace mrv::player
