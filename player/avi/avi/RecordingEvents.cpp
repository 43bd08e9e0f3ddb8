/*
 * Collects a recording's events into one list, from its text track or from the database. Both
 * loaders clear the list first, cut long texts and convert times to UTC FILETIMEs. Database rows
 * carry their time base in the sign of the date: negative is UTC, positive is local time. The
 * query compares absolute values, and rows in the other time base than the recording are matched
 * against a shifted span.
 */
#include "avi/RecordingEvents.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/FileTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace mrv::avi {

namespace {

namespace tz = mrv::brennix::modTimeZones;

// A day number (days since 1899-12-30, fractions kept to the millisecond) as
// a FILETIME.
std::int64_t dayToFileTime(double day)
{
    // Rounded to whole milliseconds first, as the fraction of a day is rarely exact in a double;
    // one millisecond is 10000 ticks.
    const double ms = std::round(mrv::platform::oleDateToUnixSeconds(day) * 1000.0);
    return mrv::platform::fileTimeSinceUnixEpoch(static_cast<std::int64_t>(ms) * 10000);
}

} // namespace

void RecordingEvents::LoadRecordingEvents(mrv::brennix::CRecording& rec, std::int32_t recId,
                                          mrv::brennix::C_DBConnection& db)
{
    try {
        // A track that exists but cannot be loaded leaves the list empty; the database is not
        // tried then.
        if (rec.HasText())
            LoadEventsFromTextTrack(rec);
        else
            LoadEventsFromDatabase(db, recId, rec.UTC());
    } catch (...) {
        // What was read stays.
    }
}

void RecordingEvents::LoadEventsFromTextTrack(mrv::brennix::CRecording& rec)
{
    events_.clear();
    if (rec.LoadTextInMemory() < 0)
        return;
    const std::int32_t total = rec.TotalText();
    for (std::int32_t i = 0; i < total; ++i) {
        // A failed entry ends the load, and the entries before it stay.
        QVariant text;
        std::int64_t time = 0;
        if (rec.GetTextFromMemory(i, text, time) != 0)
            return;
        // The track keeps its times in the recording's own time base.
        RecordingEvent e;
        e.EventTime = rec.UTC() ? time : mrv::brennix::fileTimeLocalToUtc(time);
        e.EventText = text.toString().left(kEventTextChars);
        events_.append(e);
    }
}

void RecordingEvents::LoadEventsFromDatabase(mrv::brennix::C_DBConnection& db, std::int32_t recId, bool utcRecording,
                                             qsizetype limit)
{
    events_.clear();
    if (mrv::brennix::CGlobal::version() < 40)
        return; // databases this old keep no events
    // Biases as the zone records keep them: minutes west of UTC, as days.
    const QTimeZone zone = tz::ConfiguredZone();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // January and July are both asked because summer falls in opposite halves of the year north
    // and south of the equator; the larger offset is the daylight one.
    int daylight = 0;
    if (zone.hasDaylightTime())
        for (int month : {1, 7})
            daylight = std::max(daylight, zone.daylightTimeOffset(QDateTime(QDate(now.date().year(), month, 15),
                                                                            QTime(12, 0), Qt::UTC)));
    // Qt counts seconds east of UTC, so the sign is turned. A zone one hour ahead with one hour of
    // daylight time gives o1 = -1/24 and o2 = -2/24.
    const double o1 = -zone.standardTimeOffset(now) / 86400.0;
    const double o2 = o1 - daylight / 86400.0;
    const double small = std::fabs(o2) < std::fabs(o1) ? o2 : o1;
    const double large = std::fabs(o2) < std::fabs(o1) ? o1 : o2;
    // The shift leads from the recording's time base to that of the other rows. In the zone above,
    // a UTC recording gets start + 1 h and end + 2 h for local rows; a local recording gets start
    // - 2 h and end - 1 h for UTC rows. The span thus covers both seasons and can take in rows up
    // to an hour outside it.
    const bool plus = utcRecording ? small < 0 : small >= 0;
    const double atStart = plus ? std::fabs(small) : std::fabs(large);
    const double atEnd = plus ? std::fabs(large) : std::fabs(small);
    const QString sign = plus ? QStringLiteral("+") : QStringLiteral("-");
    const QString within = QStringLiteral("abs(recs.inittime)<=abs(events.eventdate) and (abs(recs.endtime)>="
                                          "abs(events.eventdate) or recs.endtime is null)");
    const QString shifted = QStringLiteral("abs(recs.inittime) %1 ?<=abs(events.eventdate) and (abs(recs.endtime) "
                                           "%1 ?>=abs(events.eventdate) or recs.endtime is null)")
                                .arg(sign);
    // `shifted` fills exactly one of the two places, whichever sign differs from the recording's
    // time base, so the statement has three parameters in either case. A date of 0 matches neither
    // branch.
    mrv::brennix::Sql sql(QStringLiteral("select events.txt,events.eventdate from events,recs where recs.id=? and "
                                         "((events.eventdate<0 and %1) or (events.eventdate>0 and %2)) and "
                                         "(events.camid=-1 or events.camid=recs.camid) order by abs(eventdate) asc")
                              .arg(utcRecording ? within : shifted, utcRecording ? shifted : within));
    // Bound in the order of the question marks: the id, then the start shift, then the end shift.
    sql << recId << atStart << atEnd;
    mrv::brennix::C_Rcd rcd;
    try {
        if (rcd.OpenRcd(sql, db, 3) == 0) {
            // The limit cuts in the query's order, by stored date, not by the converted UTC time.
            while (!rcd.RECEOF() && (limit < 0 || events_.size() < limit)) {
                const double date = rcd.Values(1).toDouble();
                RecordingEvent e;
                // UTC rows only lose their sign; local rows go through the zone's conversion.
                e.EventTime = dayToFileTime(date > 0 ? tz::LocalToUTC(date) : std::fabs(date));
                e.EventText = rcd.Values(0).toString().left(kEventTextChars);
                // After every entry of the same time or earlier: local rows
                // come back among the others by their local time.
                const auto at =
                    std::upper_bound(events_.begin(), events_.end(), e.EventTime,
                                     [](std::int64_t t, const RecordingEvent& x) { return t < x.EventTime; });
                events_.insert(at, e);
                rcd.MoveNext();
            }
        }
    } catch (...) {
        // What was read stays.
    }
    // Also reached after a caught error, when the record set may still be open.
    if (rcd.state().toInt() != 0)
        rcd.CloseRcd();
}

} // namespace mrv::avi
