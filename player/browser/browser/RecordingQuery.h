#pragma once
// The one place that writes the recordings list's query: the default list
// by database version (below 40, 40 to 69, from 70 with the user's
// per-recording privilege row), narrowed by the start-up SELECT condition
// and by the search pane's filters. Every value is bound; windows hand over
// a filter, never SQL text.
#include "database/Sql.h"

#include <QList>
#include <QVariant>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace mrv::player {

struct RecordingFilter {
    QList<std::int32_t> cams;  // empty: every camera
    QList<std::int32_t> types; // empty: every type the user may see
    // Local day numbers; a recording is taken when it overlaps [from, to],
    // one still running counting as lasting until `now` (the present local
    // moment when not given).
    std::optional<double> from;
    std::optional<double> to;
    std::optional<double> now;
    // On the recording's name or its camera's name; "*" and "?" are the
    // wildcards, every other character stands for itself.
    QString text;
    // The start-up condition: "field=value" parts joined by ";" on id, camid
    // and rectype. A part that is not of that form lists nothing.
    QString select;
    // Recordings running at this local moment; the list opens them there.
    std::optional<double> around;
    // One row per recording and event of its camera (or of every camera)
    // dated within it whose text matches this "*"/"?" pattern as a whole.
    QString eventText;
    // Lists nothing (a user who may see no camera at all).
    bool nothing = false;

    bool empty() const
    {
        return cams.isEmpty() && types.isEmpty() && !from && !to && text.isEmpty() && select.isEmpty() && !around &&
               eventText.isEmpty() && !nothing;
    }
};

class RecordingQuery {
public:
    // Result columns, in this order.
    enum Column {
        Id, RecType, CamName, InitTime, EndTime, Duration, Frames, Wm, CadTime, File, Nmx, Lock, Rs, ArchName, CamId,
        Priv // present only when carriesPriv()
    };
    // The event's text and date of an event search follow the columns above.
    int eventTextColumn() const { return carriesPriv() ? Priv + 1 : Priv; }
    bool eventSearch() const;

    explicit RecordingQuery(RecordingFilter filter = {});

    // The statement for the database version and the logged-in user.
    mrv::brennix::Sql sql() const;
    // Whether the rows carry the user's per-recording privilege column.
    static bool carriesPriv();
    const RecordingFilter& filter() const { return filter_; }

    // The condition on recs "r" that a recording overlaps [from, to] (local
    // day numbers, a missing bound open), a running one until `now`.
    static std::pair<QString, QList<QVariant>> overlapCondition(std::optional<double> from,
                                                                std::optional<double> to, double now);
    // The configured zone's offsets from UTC (local minus UTC) in days,
    // standard and daylight, the smaller first.
    static std::pair<double, double> zoneOffsets();

    // A "*"/"?" pattern as a LIKE pattern with "\" as escape.
    static QString likePattern(const QString& pattern);
    // Whether a start-up condition has the form the list takes (an empty
    // one does).
    static bool validSelect(const QString& select);

private:
    RecordingFilter filter_;
};

} // namespace mrv::player
