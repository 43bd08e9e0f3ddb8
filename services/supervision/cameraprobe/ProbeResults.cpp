#include "ProbeResults.h"

namespace mrv::monitor {

void ProbeResults::add(const ProbeCamera& camera, bool ok)
{
    entries_.last() = QString::number(camera.cod()) + QLatin1Char('@') + camera.name() +
                      (ok ? QStringLiteral("@OK") : QStringLiteral("@ERROR"));
    entries_ << QString();
}

QString ProbeResults::summary(int failures) const
{
    if (entries_.size() <= 1 || entries_.first() == QLatin1String("-"))
        return {};
    return QString::number(failures) + QLatin1Char('$') + entries_.join(QLatin1Char('$'));
}

} // namespace mrv::monitor
