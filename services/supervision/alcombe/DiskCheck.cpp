/*
 * Builds a list of storage units from the monitored drives, the recording folders in progcam and
 * the threshold rows in prms, then compares each unit's free space with its threshold. Run()
 * collects first and checks afterwards, so a unit named by several sources is measured once. A
 * check leaves at most one line in lines_, and a failure is also reported through frame_ and
 * counted in its log. Summary() joins the count and the lines, so it has to come after Run().
 */
#include "DiskCheck.h"

#include "RecPaths.h"

#include "files/ConfigPath.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <cmath>
#include <stdexcept>

namespace mrv::alcombe {

using mrv::monitor::kError;
using mrv::monitor::kFailedCheck;
using mrv::recording::RecPaths;

namespace {

bool isShare(const QString& path) { return path.startsWith(QStringLiteral("\\\\")); }

// A mount point as the threshold rows name it: no trailing "/" but for "/".
QString mountName(QString mount)
{
    while (mount.size() > 1 && mount.endsWith(QLatin1Char('/')))
        mount.chop(1);
    return mount;
}

// Numbers of the reports, as the system writes a double.
QString number(double value) { return QString::number(value, 'g', 15); }

// A unit's name inside the state line: "@" becomes "_" (as the console has
// always shown it), the other separators blanks.
QString lineName(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('@'), QLatin1Char('_'));
    return mrv::monitor::SummaryName(s);
}

} // namespace

void DiskCheck::addUnit(const Unit& unit)
{
    // Share keys compare without regard to case, local ones with it: \\SRV\rec and \\srv\REC are
    // one unit, /Data and /data are two. The first entry stays, and an unreadable row never merges
    // with a readable unit.
    for (const Unit& u : units_) {
        const bool same = u.share || unit.share ? u.key.compare(unit.key, Qt::CaseInsensitive) == 0 : u.key == unit.key;
        if (same && u.unreadableRow == unit.unreadableRow)
            return;
    }
    units_ << unit;
}

void DiskCheck::addRecordingFolder(const QString& stored)
{
    const QString path = mrv::brennix::ExpandConfigPath(stored.trimmed());
    if (path.isEmpty())
        return;
    Unit unit;
    if (isShare(path)) {
        // "\\server\share\folder", maybe a TAB and "user@password" after it.
        const QString folder = path.section(QLatin1Char('\t'), 0, 0);
        // The split is at the first "@": "joe@a@b" gives the user joe and the password a@b. A
        // login found here replaces the one from UnitOf().
        const QString login = path.section(QLatin1Char('\t'), 1);
        QString root, user, password;
        bool share = false;
        try {
            if (!RecPaths::UnitOf(folder, &root, &share, &user, &password))
                return;
        } catch (const std::invalid_argument&) {
            return; // a share path without a share names no unit
        }
        if (!login.isEmpty()) {
            user = login.section(QLatin1Char('@'), 0, 0);
            password = login.section(QLatin1Char('@'), 1);
        }
        unit.name = root;
        // The same form as the second field of a share's threshold row, so addUnit() can recognise
        // the two as one unit.
        unit.key = root + QLatin1Char('\t') + user + QLatin1Char('@') + password;
        unit.share = true;
    } else {
        QString mount;
        bool share = false;
        if (!RecPaths::UnitOf(path, &mount, &share))
            return;
        unit.name = unit.key = mountName(mount);
    }
    addUnit(unit);
}

void DiskCheck::addThresholdRow(const QString& nm, const QString& val)
{
    // Drops the leading "F" that marks the row: "F/data" names "/data".
    const QString text = nm.mid(1);
    Unit unit;
    if (isShare(text)) {
        // Exactly one "#" is accepted, and the share's key has to follow it.
        const QStringList fields = val.split(QLatin1Char('#'));
        if (fields.size() != 2 || !isShare(fields[1])) {
            // Unreadable: the unit it means cannot be known, so the row
            // itself stands in the summary as failed.
            unit.name = text;
            unit.key = text;
            unit.share = true;
            unit.unreadableRow = true;
            addUnit(unit);
            return;
        }
        QString root;
        mrv::recording::SplitShareKey(fields[1], &root, nullptr, nullptr);
        unit.name = root.isEmpty() ? fields[1].section(QLatin1Char('\t'), 0, 0) : root;
        unit.key = fields[1];
        unit.share = true;
    } else if (text.startsWith(QLatin1Char('/'))) {
        unit.name = unit.key = mountName(text);
    } else {
        return; // another setting whose name begins with "F"
    }
    addUnit(unit);
}

void DiskCheck::failed(const Unit& unit, const QString& threshold, const QString& freePercent)
{
    frame_.log().addFailure();
    // The three values go in at once, so a "%1" inside a name is not replaced again.
    lines_ << QStringLiteral("%1@%2@%3@ERROR").arg(lineName(unit.name), threshold, freePercent);
}

void DiskCheck::check(const Unit& unit)
{
    const QString connection = frame_.db().ADODBConnection()->database().connectionName();
    if (unit.unreadableRow) {
        frame_.ReportTextNonBlank(kTextNotMeasured, kFailedCheck, mrv::monitor::SummaryName(unit.name), kUnitKind, 1,
                                  QStringLiteral(" ") + unit.name);
        failed(unit, QString(), QString());
        return;
    }
    const QString threshold = mrv::recording::GetUnitThreshold(connection, unit.name, unit.key).trimmed();
    double freeBytes = 0, total = 0;
    const bool measured = mrv::recording::GetPathSpace(
        unit.key, &freeBytes, &total, nullptr, [this](std::int32_t, const QString& text, std::uint8_t, const QString&) {
            frame_.log().ReportNonBlank(text, kError, QString(), 0, 1);
        });
    // Such a unit gets no line and is no failure; leaving here also keeps a zero out of the
    // divisions below.
    if (measured && total == 0)
        return; // nothing to measure behind it
    bool numeric = false;
    const double percent = threshold.toDouble(&numeric);
    // An empty or non-numeric threshold fails as not measured too. The line then shows the
    // threshold's text, and the free share stays blank if the measuring itself failed.
    if (!measured || !numeric) {
        frame_.ReportTextNonBlank(kTextNotMeasured, kFailedCheck, mrv::monitor::SummaryName(unit.name), kUnitKind, 1,
                                  QStringLiteral(" ") + unit.name);
        failed(unit, numeric ? number(percent) : mrv::monitor::SummaryName(threshold),
               measured ? QString::number(static_cast<qint64>(std::floor(freeBytes * 100 / total))) : QString());
        return;
    }
    const double freeShare = freeBytes / total;
    const QString freePercent = QString::number(static_cast<qint64>(std::floor(freeBytes * 100 / total)));
    // The unrounded share is compared: with 95 of 1000 free and a threshold of 10, 0.1 > 0.095
    // fails, and the line shows 9. The unit fails only below the threshold, not at it.
    if (percent / 100 > freeShare) {
        const QString code = QStringList{mrv::monitor::SummaryName(unit.name), number(total), number(total - freeBytes),
                                         number(freeBytes), number(percent)}
                                 .join(QLatin1Char('$'));
        frame_.ReportTextNonBlank(kTextBelowThreshold, kFailedCheck, code, kUnitKind, 1,
                                  QStringLiteral(" ") + unit.name);
        failed(unit, number(percent), freePercent);
        return;
    }
    lines_ << QStringLiteral("%1@%2@%3@OK").arg(lineName(unit.name), number(percent), freePercent);
}

void DiskCheck::Run()
{
    // Units, lines and the failure count start afresh, so a second Run() does not add to the
    // first.
    units_.clear();
    lines_.clear();
    frame_.log().resetFailures();
    // Drives come first, so their lines head the summary, and a folder or threshold row on the
    // same mount adds no second unit.
    for (const QString& drive : mrv::monitor::MonitorDrives()) {
        Unit unit;
        unit.name = unit.key = mountName(drive);
        addUnit(unit);
    }
    QSqlDatabase db = frame_.db().ADODBConnection()->database();
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select pth from progcam where cpr >= 0")))
            while (q.next())
                addRecordingFolder(q.value(0).toString());
    }
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select nm, val from prms where substr(nm, 1, 1) = 'F'")))
            while (q.next())
                addThresholdRow(q.value(0).toString(), q.value(1).toString());
    }
    for (const Unit& unit : units_)
        check(unit);
}

QString DiskCheck::Summary() const
{
    if (lines_.isEmpty())
        return {};
    // One failure among two units gives "1$a@10@9@ERROR$b@10@50@OK$", with a "$" after the last
    // line too.
    QString summary = QString::number(failures()) + QLatin1Char('$');
    for (const QString& line : lines_)
        summary += line + QLatin1Char('$');
    return summary;
}

} // namespace mrv::alcombe
