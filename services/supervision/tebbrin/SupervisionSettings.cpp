/*
 * Turns text rows of the shared database into one SupervisionSettings value for the caller.
 * ReadSettings drives it: monitorRow yields a switch and a profile id, profileText fetches the
 * text for that id, and CheckProfFormat then works on the collected entries. Numbers pass through
 * integer, so a malformed one ends in a fallback instead of a failed load.
 */
#include "SupervisionSettings.h"

#include "ServiceLog.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/PrmSettings.h"
#include "database/Sql.h"

#include <limits>

namespace mrv::tebbrin {

namespace {

using mrv::brennix::C_DBConnection;
using mrv::brennix::C_Rcd;
using mrv::brennix::GetPrmDef;
using mrv::brennix::Sql;

// def is also the fallback of monitorRow, which dereferences its parse unchecked, so each default
// must itself be valid.
struct MonitorRow {
    const char* name;
    const char* def;
};
// Monitors 0 to 4: switch "#" profile id.
constexpr MonitorRow kMonitorRows[] = {
    {"SUPDISK", "1#2"}, {"SUPCAMDATE", "0#1"}, {"SUPCAMIP", "1#1"}, {"SUPCAMVIDEO", "1#1"}, {"SUPRECFILE", "1#5"},
};

void rowError(const QString& row, const QString& value, const QString& why)
{
    mdl_Log::Error(QStringLiteral("LoadNewConf 13 : ") + row + QStringLiteral(" \"") + value +
                   QStringLiteral("\": ") + why);
}

// A setting's value; its default when the row is missing or the query
// fails (logged).
QString setting(C_DBConnection& db, const char* name, const QString& def)
{
    QString error;
    const QString v = GetPrmDef(db, QString::fromLatin1(name), def, &error);
    if (!error.isEmpty())
        mdl_Log::Error(QStringLiteral("LoadNewConf -2147467259 : ") + QString::fromLatin1(name) +
                       QStringLiteral(": ") + error);
    return v;
}

// Both bounds are inclusive; empty, non-decimal or overflowing text gives nullopt, which keeps it
// distinct from a real 0.
std::optional<qint64> integer(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < low || v > high)
        return std::nullopt;
    return v;
}

// Switch and profile id of a monitor row; the row's default when its value
// cannot be read.
std::pair<bool, qint16> monitorRow(C_DBConnection& db, const MonitorRow& row)
{
    const QString name = QString::fromLatin1(row.name);
    const QString def = QString::fromLatin1(row.def);
    QString value = setting(db, row.name, def);
    auto parse = [](const QString& v) -> std::optional<std::pair<bool, qint16>> {
        if (v.isEmpty())
            return std::nullopt;
        const QStringList f = v.split(QLatin1Char('#'));
        // Anything but exactly "0" counts as on. The off case returns before the id is looked at,
        // so "0" alone is accepted while "1" alone is not.
        const bool on = f[0] != QLatin1String("0");
        if (!on)
            return std::make_pair(false, qint16(0));
        if (f.size() < 2)
            return std::nullopt;
        const auto id = integer(f[1], std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
        if (!id)
            return std::nullopt;
        return std::make_pair(true, qint16(*id));
    };
    if (auto r = parse(value))
        return *r;
    // A SUPRECFILE of "1#70000" lands here: 70000 exceeds the qint16 maximum of 32767, so "1#5"
    // gives on with profile 5.
    rowError(name, value, QStringLiteral("not a switch and a profile number; \"") + def + QStringLiteral("\" used"));
    return *parse(def);
}

// Empty text stands for a failed query, which is logged, and for an id without a row, which is
// not; the monitor stays scheduled either way.
QString profileText(C_DBConnection& db, qint16 id)
{
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select prof from supprof where id=?") << int(id), db) != 0) {
        mdl_Log::Error(QStringLiteral("LoadNewConf -2147467259 : supprof: ") + rcd.lastError());
        return {};
    }
    const QString prof = rcd.RECEOF() ? QString() : rcd.Values(QStringLiteral("prof")).toString();
    rcd.CloseRcd();
    return prof;
}

} // namespace

SupervisionSettings ReadSettings(C_DBConnection& db)
{
    SupervisionSettings s;
    for (int m = 0; m < 5; ++m) {
        const auto [on, id] = monitorRow(db, kMonitorRows[m]);
        if (!on)
            continue;
        ScheduleEntry e;
        e.monitor = m;
        e.profile = profileText(db, id);
        s.schedule << e;
    }
    for (ScheduleEntry& e : s.schedule)
        CheckProfFormat(e.profile, e);
    if (s.schedule.isEmpty())
        s.schedule << ScheduleEntry{};
    s.serviceStateSwitch = setting(db, "TEBBRIN", QStringLiteral("1"));

    // Days kept: the fourth field, whatever follows it (the console writes
    // five fields).
    const QString conf = setting(db, "SUPCONF", QStringLiteral("1#1#1#30"));
    const QStringList cf = conf.split(QLatin1Char('#'));
    // With fewer than four fields keepDays stays at its default without a log line. "1#1#1#45#0"
    // gives 45, and 0 is accepted.
    if (cf.size() >= 4) {
        if (const auto days = integer(cf[3], 0, 255))
            s.keepDays = int(*days);
        else
            rowError(QStringLiteral("SUPCONF"), conf, QStringLiteral("no number of days from 0 to 255; 30 used"));
    }

    // A missing row becomes 564 through the default text and so does set the port; only text that
    // is no number from 1 to 65535 leaves it empty.
    const QString port = setting(db, "SUPPORT", QString::number(kDefaultChannelPort));
    if (const auto p = integer(port, 1, 65535))
        s.port = quint16(*p);
    else
        rowError(QStringLiteral("SUPPORT"), port, QStringLiteral("no port number; the port in use stays"));

    return s;
}

} // namespace mrv::tebbrin
