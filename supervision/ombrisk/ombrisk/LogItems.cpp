/*
 * Turns the text fields of a log record into a display row, tests records against search criteria,
 * and lays out the lines of a saved list. Fields are found by position: 0 monitor, 1 type, 3
 * description, 4 data, 5 time as an OLE date number.
 */
#include "ombrisk/LogItems.h"

#include "ombrisk/mdl_main.h"

#include "mrvlang/mdl_ml.h"

#include "SupItem.h"
#include "records/Convert.h"

#include <QDateTime>

#include <cmath>

namespace mrv::ombrisk::LogItems {

using mrv::lang::mdl_ml::GetText;

namespace {

// A record with too few fields yields empty texts instead of an invalid access.
QString at(const QStringList& f, int i) { return i < f.size() ? f[i] : QString(); }

// The value is assigned before the range test, so out may be used only when the result is true.
bool number(const QString& text, double& out)
{
    const std::optional<double> v = mrv::brennix::ReadStoredNumber(text);
    if (!v)
        return false;
    out = *v;
    return std::fabs(out) < 2958466.0;
}

} // namespace

Row MakeRow(const QStringList& f)
{
    Row r;
    const QString procText = at(f, 0), typeText = at(f, 1), info = at(f, 4);
    const int procid = procText.toInt();
    const int type = typeText.toInt();
    r.kind = mdl_main::MessageTypeName(type);
    r.monitor = mdl_main::MonitorName(procid);
    r.desc = at(f, 3);
    double t = 0;
    r.time = number(at(f, 5), t) ? mrv::supervision::OleDateToDateTime(t).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : at(f, 5);
    // Joined in the order monitor, field 2, data, type.
    r.tag = procText + QLatin1Char('#') + at(f, 2) + QLatin1Char('#') + info + QLatin1Char('#') + typeText;

    int shown = type;
    const QString count = info.section(QLatin1Char('$'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (typeText == QLatin1String("3") && !info.isEmpty()) {
        // A result with failures shows the error icon; its text still names it a result.
        double c = 0;
        if (number(info.section(QLatin1Char('$'), 0, 0), c) && c > 0)
            shown = 2;
    }
    // Types 0 and 3 use icon 1, type 1 icon 2 and type 2 icon 3; a result with failures was set to
    // 2 above and gets icon 3.
    r.icon = shown == 0 || shown == 3 ? 1 : shown + 1;

    if (info.isEmpty())
        return r;
    if (type == 3) {
        static const int words[] = {568, 569, 570, 571, 572};
        // The word is chosen by monitor: count 2 for monitor 1 gives "2 " and text 569. A count of
        // 0 leaves the details empty.
        if (count != QLatin1String("0") && procid >= 0 && procid <= 4)
            r.details = count + QLatin1Char(' ') + GetText(words[procid]);
    } else if (type == 1 || type == 2) {
        const QStringList p = info.split(QLatin1Char('$'));
        if (procid == 0)
            r.details = p[0];
        else if (procid == 1 || procid == 2 || procid == 3 || procid == 5)
            r.details = p.size() > 1 ? p[1] : info;
        else if (procid == 4)
            r.details = p.size() > 1 ? p[0] + p[1] : info;
    }
    return r;
}

Criteria ReadCriteria(const QString& procSearch, const QString& typeSearch, double initTime, double endTime,
                      const QDate& today)
{
    Criteria c;
    for (const QString& p : procSearch.split(QLatin1Char('#'), Qt::SkipEmptyParts))
        c.monitors << p.toInt();
    // Matches refuses monitor -1, so a search without monitors finds nothing.
    if (c.monitors.isEmpty())
        c.monitors << -1;
    c.types = typeSearch.split(QLatin1Char('#'), Qt::SkipEmptyParts);
    if (c.types.isEmpty())
        c.types << QStringLiteral("-1");
    // A start of 0 means midnight of today.
    c.start = initTime != 0 ? initTime : mrv::supervision::DateTimeToOleDate(QDateTime(today, QTime(0, 0)));
    c.end = endTime;
    return c;
}

bool Matches(const QStringList& fields, const Criteria& c)
{
    bool ok = false;
    const int procid = at(fields, 0).toInt(&ok);
    if (!ok || procid == -1 || !c.monitors.contains(procid))
        return false;
    const QString type = at(fields, 1);
    // Choosing type 0 also brings in the results, type 3.
    if (!c.types.contains(type) && !(type == QLatin1String("3") && c.types.contains(QStringLiteral("0"))))
        return false;
    // Without an end the time is not tested at all, not even against the start.
    if (c.end == 0)
        return true;
    double t = 0;
    return number(at(fields, 5), t) && c.start <= t && t <= c.end;
}

QStringList Days(double start, double end)
{
    const QDate first = mrv::supervision::OleDateToDateTime(start).date();
    // Both ends count, so the 10th to the 12th gives three days. An end of 0 gives the start day
    // alone, an end on an earlier day an empty list.
    const qint64 count = end == 0 ? 0 : first.daysTo(mrv::supervision::OleDateToDateTime(end).date());
    QStringList days;
    for (qint64 i = 0; i <= count; ++i)
        days << first.addDays(i).toString(QStringLiteral("yyyyMMdd"));
    return days;
}

QString Fixed(const QString& text, int width)
{
    return text.size() >= width ? text.left(width) : text + QString(width - text.size(), QLatin1Char(' '));
}

QString SaveLine(const QStringList& columns)
{
    // The widths add up to 250; with four tabs and the line end each line has 256 characters, as
    // Fixed cuts or pads every column.
    static const int widths[] = {20, 40, 70, 20, 100};
    QString line;
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            line += QLatin1Char('\t');
        line += Fixed(at(columns, i), widths[i]);
    }
    return line + QStringLiteral("\r\n");
}

} // namespace mrv::ombrisk::LogItems
