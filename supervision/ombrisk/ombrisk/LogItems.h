#pragma once
// The rows of the supervision log viewer: one per item of the daily record
// files ("Procid#msgType#MsgCode#desc#MsgInfo#time"), the search test of the
// viewer's criteria, the days an interval spans and the lines of a saved
// list (fixed-width columns, TAB-separated, Windows-1252, CR LF).
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace mrv::ombrisk::LogItems {

struct Row {
    QString kind;     // the item type's name
    int icon = 1;     // 1 information or result, 2 warning, 3 error
    QString monitor;  // the monitor's name
    QString desc;
    QString time;     // "dd/MM/yyyy hh:mm:ss", or the field as it was when it is no date
    QString details;
    QString tag;      // "Procid#MsgCode#MsgInfo#msgType"
};

// The row of an item split at "#" (missing fields read as empty). Details
// of a result (type 3): the failure count before the first "$" (and "@")
// with the monitor's word, for monitors 0 to 4 and a count other than "0";
// of a warning or error: the part of MsgInfo the monitor keeps its subject
// in. An item whose MsgInfo lacks that part shows MsgInfo as it is, so one
// odd item never costs the list.
Row MakeRow(const QStringList& fields);

// The viewer's criteria as a refresh reads them: monitors and types
// ("0#1#", empty: the single entry -1, which matches nothing) and the
// interval in OLE dates (end 0: no end).
struct Criteria {
    QList<int> monitors;
    QStringList types;
    double start = 0;
    double end = 0;
};
Criteria ReadCriteria(const QString& procSearch, const QString& typeSearch, double initTime, double endTime,
                      const QDate& today);

// Whether an item (fields 0 to 5) passes: its monitor listed, its type
// listed (results listed with type 0), its time inside the interval.
bool Matches(const QStringList& fields, const Criteria& criteria);

// The days to read, "yyyymmdd": from the start's day to the end's, only the
// start's day without an end, none when the end lies before the start.
QStringList Days(double start, double end);

// A text cut to `width` characters or padded with blanks to it.
QString Fixed(const QString& text, int width);
// One saved line of a row's five column texts, ending with CR LF.
QString SaveLine(const QStringList& columns);

} // namespace mrv::ombrisk::LogItems
