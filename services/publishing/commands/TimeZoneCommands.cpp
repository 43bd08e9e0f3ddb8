// Command 45: the suite's index number of the time zone this server uses:
// the setting TIMEZONE as it stands, or, when none is configured, the
// machine's own zone looked up in the index table. The machine's zones are
// those the time-zone database knows under a Windows key name of the table;
// the list is built by the first command that needs it and the machine's
// index is kept once found (a later change of the machine's zone is seen
// after a restart).
#include "Commands.h"
#include "ServiceContext.h"

#include "recording/TimeHelpers.h"

#include <QTimeZone>

#include <map>
#include <optional>

namespace mrv::lindqvar {
namespace {

struct cTimeZone {
    std::int16_t TZID = 0;
    QString TZKeyName;
    QString TZDisplay;
    QString TZStdName;
};

constexpr int kHighestZoneIndex = 300;

// The machine's zones by key name, in index order of the table.
std::optional<std::map<QString, cTimeZone>> g_timeZones;
std::int16_t g_localTZIndex = -1;

std::int16_t LoadTimeZones()
{
    g_localTZIndex = -1;
    g_timeZones.emplace();
    for (int index = 0; index <= kHighestZoneIndex; ++index) {
        const QString key = mrv::brennix::modTimeZones::ZoneKeyName(index);
        if (key.isEmpty())
            continue;
        const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(key.toLatin1());
        const QTimeZone zone(iana);
        if (iana.isEmpty() || !zone.isValid())
            continue; // not a zone of this machine
        cTimeZone entry{static_cast<std::int16_t>(index), key,
                        zone.displayName(QTimeZone::StandardTime, QTimeZone::OffsetName),
                        zone.displayName(QTimeZone::StandardTime, QTimeZone::LongName)};
        g_timeZones->emplace(key, entry);
    }
    return 0;
}

QString GetLocalTZIndex(ServiceContext& context)
{
    if (g_localTZIndex != -1)
        return QString::number(g_localTZIndex);
    const QByteArray iana = QTimeZone::systemTimeZoneId();
    const QString key = QString::fromLatin1(QTimeZone::ianaIdToWindowsId(iana)).trimmed();
    const auto it = key.isEmpty() ? g_timeZones->end() : g_timeZones->find(key);
    if (it == g_timeZones->end())
        return {}; // searched again by the next command
    g_localTZIndex = it->second.TZID;
    context.log().WriteLog(0, QStringLiteral("Getting Local TimeZone: %1").arg(g_localTZIndex), 0);
    return QString::number(g_localTZIndex);
}

void handleGetTZIndex(ServiceContext& context, const Request&, Reply& reply)
{
    QString value = context.GetPrmDef(QStringLiteral("TIMEZONE"), QStringLiteral("-1"));
    if (value == QLatin1String("-1")) {
        if (!g_timeZones)
            LoadTimeZones();
        value = GetLocalTZIndex(context);
    }
    reply.data = scrambledText(value);
}

const CommandRegistrar timeZoneCommands{{
    {45, FileMark::Clear, &handleGetTZIndex},
}};

} // namespace
} // namespace mrv::lindqvar
