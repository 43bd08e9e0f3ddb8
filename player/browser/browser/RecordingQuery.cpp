/*
 * Builds one select over the recordings from a filter, the database version and the logged-in
 * user's rights. sql() picks the columns and joins by version, then appends conditions to a where
 * text while it collects their values in a parallel list. Name and event patterns pass through
 * likePattern(), time bounds through overlapCondition(), and events are matched to recordings with
 * the help of zoneOffsets(). A malformed start-up condition or the filter's nothing flag still
 * gives a complete statement, with a condition that is false for every row.
 */
#include "browser/RecordingQuery.h"

#include "browser/RecordingRights.h"

#include "mrvlogin/UserState.h"

#include "database/CGlobal.h"
#include "recording/TimeHelpers.h"
#include "records/UserPrivileges.h"

#include <QStringList>

namespace mrv::player {

using mrv::brennix::Sql;

RecordingQuery::RecordingQuery(RecordingFilter filter) : filter_(std::move(filter)) {}

std::pair<QString, QList<QVariant>> RecordingQuery::overlapCondition(std::optional<double> fromBound,
                                                                    std::optional<double> toBound, double now)
{
    // Each bound is compared in the row's own time base; an end still open
    // runs until now; a start of exactly 0 is in neither base.
    using mrv::brennix::modTimeZones::LocalToUTC;
    // A missing bound becomes ten million days either way and skips the UTC conversion, as it is
    // no real moment.
    const double from = fromBound.value_or(-1e7), to = toBound.value_or(1e7);
    const double fromUtc = fromBound ? LocalToUTC(from) : from;
    const double toUtc = toBound ? LocalToUTC(to) : to;
    // The values follow the order of the marks, four for each time base. A recording begun at
    // 100.25 and still open meets [101, 102] when now is 101.5 (100.25<=102 and 101<=101.5), but
    // not when now is 100.9.
    return {QStringLiteral("((r.inittime>0 and r.inittime<=? and ((r.endtime is null and ?<=?) or r.endtime>=?))"
                           " or (r.inittime<0 and -r.inittime<=? and ((r.endtime is null and ?<=?) or"
                           " -r.endtime>=?)))"),
            {to, from, now, from, toUtc, fromUtc, LocalToUTC(now), fromUtc}};
}

bool RecordingQuery::eventSearch() const
{
    // Below version 40 the event text is ignored, so the list comes back without event columns and
    // not narrowed by it.
    return mrv::brennix::CGlobal::version() >= 40 && !filter_.eventText.isEmpty();
}

std::pair<double, double> RecordingQuery::zoneOffsets()
{
    // The zone's offsets from UTC as parts of a day, standard and daylight,
    // the smaller first.
    const QTimeZone zone = mrv::brennix::modTimeZones::ConfiguredZone();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Offsets are in seconds. With 3600 in winter and 7200 in summer the result is about 0.0417
    // and 0.0833; a zone without daylight time gives the same value twice.
    const int standard = zone.standardTimeOffset(now);
    int daylight = standard;
    if (zone.hasDaylightTime()) {
        // Mid-January and mid-July are both probed because the daylight season falls in opposite
        // halves of the year north and south of the equator.
        for (int month : {1, 7}) {
            const QDateTime probe(QDate(now.date().year(), month, 15), QTime(12, 0), QTimeZone::utc());
            daylight = std::max(daylight, zone.offsetFromUtc(probe));
        }
    }
    const double a = standard / 86400.0, b = daylight / 86400.0;
    return {std::min(a, b), std::max(a, b)};
}

bool RecordingQuery::carriesPriv() { return mrv::brennix::CGlobal::version() >= 70 && !rights::IsRoot(); }

QString RecordingQuery::likePattern(const QString& pattern)
{
    // "50%_a*" becomes "50\%\_a%". No wildcard is added at the ends, so "door" matches only a name
    // that is "door" as a whole.
    QString out;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            out += QLatin1Char('%');
        else if (c == QLatin1Char('?'))
            out += QLatin1Char('_');
        else if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

namespace {

// The placeholder location (id -1, "dummy") receives nothing: such a
// recording is deleted at expiry.
constexpr char kArchName[] = "case when a.id<0 then null else a.nm end";

QString placeholders(qsizetype n)
{
    // Three values give "?,?,?". Zero would give an empty list, so the callers make sure there is
    // at least one.
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// The start-up condition; false when a part is not "id|camid|rectype=N".
bool addSelect(QString& where, QList<QVariant>& values, const QString& select)
{
    // Parts are joined by "and", so "camid=3;camid=4" lists nothing. A bad part returns before it
    // adds a mark or a value, which keeps the two in step even when earlier parts were already
    // added.
    for (const QString& part : select.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!part.contains(QLatin1Char('=')))
            return false;
        const QString field = part.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        bool ok = false;
        const int value = part.section(QLatin1Char('='), 1).trimmed().toInt(&ok);
        // The field name goes into the SQL text itself, so it must be one of these three; the
        // number is bound.
        if (!ok || (field != QLatin1String("id") && field != QLatin1String("camid") &&
                    field != QLatin1String("rectype")))
            return false;
        where += QStringLiteral(" and r.%1=?").arg(field);
        values << value;
    }
    return true;
}

} // namespace

bool RecordingQuery::validSelect(const QString& select)
{
    QString where;
    QList<QVariant> values;
    return addSelect(where, values, select);
}

Sql RecordingQuery::sql() const
{
    const int version = mrv::brennix::CGlobal::version();
    const bool priv = carriesPriv();
    QString text = QStringLiteral("select r.id,r.rectype,c.nm,r.inittime,r.endtime,r.duration,r.frames,r.wm,"
                                  "r.cadtime,r.\"file\",r.nmx,r.\"lock\",r.rs,");
    // Values must be added in the order their marks stand in the finished text, including those of
    // the join, which comes before the where clause.
    QList<QVariant> values;
    QString where;
    if (version < 40) {
        // The rs column is selected a second time under the name nm to fill the ArchName place, so
        // that CamId keeps its index.
        text += QStringLiteral("r.rs as nm,r.camid from recs r, ref c");
        where = QStringLiteral(" where r.camid=c.cod");
    } else if (version < 70) {
        text += QStringLiteral("%1,r.camid from recs r, ref c, archlocations a").arg(kArchName);
        where = QStringLiteral(" where r.whenexpired=a.id and r.camid=c.cod");
    } else {
        text += QLatin1String(kArchName) + QStringLiteral(",r.camid");
        if (priv)
            text += QStringLiteral(",o.priv");
        text += QStringLiteral(" from recs r inner join ref c on r.camid=c.cod"
                               " inner join archlocations a on r.whenexpired=a.id");
        if (priv) {
            // A left join keeps recordings that have no privilege row for this user; their priv is
            // null. Its two values go in first.
            text += QStringLiteral(" left join objpriv o on r.id=o.idObj and o.ObjType=? and o.usr=?");
            values << static_cast<int>(mrv::brennix::modObjTypes::otRecording) << mrv::login::g_UserName;
        }
        where = QStringLiteral(" where r.id>=0");
    }
    if (eventSearch()) {
        // Joined last so that the event's columns follow the others.
        const qsizetype from = text.indexOf(QStringLiteral(" from "));
        // The first " from " ends the column list, so the two columns land after priv when it is
        // carried and after camid otherwise, where eventTextColumn() expects them.
        text.insert(from, QStringLiteral(",e.txt,e.eventdate"));
        text += version < 70 ? QStringLiteral(", events e") : QStringLiteral(" cross join events e");
    }
    if (!addSelect(where, values, filter_.select))
        where += QStringLiteral(" and 1=0");
    // The types the user may see; the search pane narrows them further.
    QList<std::int32_t> types;
    // A type is kept when the user may see it and the filter does not exclude it: with types 0 and
    // 2 allowed and a filter of 2 and 3, only 2 remains.
    for (int t = 0; t <= 3; ++t) {
        const bool allowed = rights::IsRoot() || !mrv::login::g_UsersOn ||
                             (mrv::login::g_UserPrivs & (1 << (rights::kTypeBase + t)));
        if (allowed && (filter_.types.isEmpty() || filter_.types.contains(t)))
            types << t;
    }
    // With no filter and all four types allowed the condition is left out, so rows are not tested
    // by type at all. Otherwise an empty result becomes -1, outside the range 0 to 3, to keep the
    // "in" list valid.
    const bool everyType = filter_.types.isEmpty() && types.size() == 4;
    if (!everyType) {
        if (types.isEmpty())
            types << -1;
        where += QStringLiteral(" and r.rectype in (%1)").arg(placeholders(types.size()));
        for (auto t : types)
            values << t;
    }
    if (!filter_.cams.isEmpty()) {
        where += QStringLiteral(" and r.camid in (%1)").arg(placeholders(filter_.cams.size()));
        for (auto c : filter_.cams)
            values << c;
    }
    if (!filter_.text.isEmpty()) {
        where += QStringLiteral(" and (r.nmx like ? escape '\\' or c.nm like ? escape '\\')");
        const QString like = likePattern(filter_.text);
        values << like << like;
    }
    // Times: a row's negative start and end are UTC.
    const double now = filter_.now.value_or(mrv::brennix::modTimeZones::NowTZ());
    // Adds a condition together with its eight values. The around moment is passed as both bounds,
    // and applies in addition to a from/to span.
    const auto overlap = [&](std::optional<double> from, std::optional<double> to) {
        auto [condition, bound] = overlapCondition(from, to, now);
        where += QStringLiteral(" and ") + condition;
        values += bound;
    };
    if (filter_.around)
        overlap(filter_.around, filter_.around);
    if (filter_.from || filter_.to)
        overlap(filter_.from, filter_.to);
    if (eventSearch()) {
        // A recording and an event in different bases meet through the
        // zone's standard and daylight offsets: the start takes the earlier
        // conversion, the end the later, so either season's event is found.
        const auto [early, late] = zoneOffsets();
        where += QStringLiteral(
            " and ((r.inittime<0 and e.eventdate<0 and -r.inittime<=-e.eventdate and"
            " (r.endtime is null or -r.endtime>=-e.eventdate))"
            " or (r.inittime<0 and e.eventdate>0 and -r.inittime+?<=e.eventdate and"
            " (r.endtime is null or -r.endtime+?>=e.eventdate))"
            " or (r.inittime>0 and e.eventdate<0 and r.inittime-?<=-e.eventdate and"
            " (r.endtime is null or r.endtime-?>=-e.eventdate))"
            " or (r.inittime>0 and e.eventdate>0 and r.inittime<=e.eventdate and"
            " (r.endtime is null or r.endtime>=e.eventdate)))"
            " and e.txt like ? escape '\\' and (e.camid=-1 or e.camid=r.camid)");
        // Going from UTC to local adds an offset, so the start takes the smaller and the end the
        // larger; going from local to UTC subtracts one, so the order turns round. The event
        // pattern's mark comes last.
        values << early << late << late << early << likePattern(filter_.eventText);
    }
    if (filter_.nothing)
        where += QStringLiteral(" and 1=0");
    Sql sql(text + where + QStringLiteral(" order by r.id"));
    for (const QVariant& v : values)
        sql << v;
    return sql;
}

} // namespace mrv::player
