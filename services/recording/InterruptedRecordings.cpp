#include "InterruptedRecordings.h"

#include "database/DateValue.h"
#include "database/StatementRetry.h"
#include "files/modNetShare.h"
#include "recording/CRecording.h"
#include "recording/RecordingSet.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/FileShareLock.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

#include <QElapsedTimer>

#include <cmath>

namespace mrv::recording {
namespace {

namespace bt = mrv::brennix;

// The local base of a row's file text: login and mount point resolved, the
// descriptor's extension taken off.
QString baseOf(const QString& file)
{
    QString local = QString::fromStdString(bt::modNetShare::LocalPath(file.toStdString()));
    for (const char* ext : {".dsc", ".dat"})
        if (local.endsWith(QLatin1String(ext)))
            local.chop(4);
    return local;
}

// Whether any process has a file of the set open (writers and readers hold
// a shared lock on every file they have open).
bool heldOpen(const std::vector<std::string>& files)
{
    for (const std::string& f : files)
        if (!mrv::platform::FileShareLock::isUnshared(f))
            return true;
    return false;
}

// One statement, tried again while another program keeps the database busy
// when `patient`, else tried once.
bt::StatementRetry::Outcome run(QSqlQuery& query, const QString& sql, const QVariantList& values, bool patient)
{
    QElapsedTimer since;
    since.start();
    for (;;) {
        const auto out = bt::StatementRetry::runOnce(query, sql, values);
        if (out.ok || !out.busy || !patient || since.elapsed() > bt::StatementRetry::kGiveUpMs)
            return out;
        QThread::msleep(bt::StatementRetry::kRetryMs);
    }
}

} // namespace

std::int64_t PackedDuration(double start, double end)
{
    const auto s = static_cast<std::int64_t>(std::floor((end - start) * 86400.0 + 1e-6));
    return s > 0 ? (s / 3600) * 65536 + ((s % 3600) / 60) * 256 + (s % 60) : 0;
}

QString InterruptedRecording::text() const
{
    switch (outcome) {
    case Outcome::Closed: {
        const QString when = bt::fromDayNumber(std::abs(end)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return QStringLiteral("Recording %1 closed after an interrupted run: %2 frames, end %3%4")
            .arg(base)
            .arg(frames)
            .arg(when, end < 0 ? QStringLiteral(" UTC") : QString());
    }
    case Outcome::Kept:
        return QStringLiteral("Recording %1 (row %2) left open after an interrupted run: %3").arg(base).arg(id).arg(why);
    case Outcome::Held:
        break;
    }
    return QStringLiteral("Recording %1 (row %2) is open in another running process; left alone").arg(base).arg(id);
}

std::vector<InterruptedRecording> CloseInterruptedRecordings(const QString& connection, InterruptedRetry* retry)
{
    const bool patient = retry == nullptr;
    struct Row {
        std::int32_t id;
        QString file;
        double init;
        std::int32_t whenexpired;
    };
    std::vector<Row> rows;
    {
        QSqlQuery q(QSqlDatabase::database(connection, false));
        q.setForwardOnly(true);
        const auto out = run(q,
                             QStringLiteral("select id, file, inittime, whenexpired from recs "
                                            "where endtime is null or endtime = 0 order by id"),
                             {}, patient);
        if (!out.ok)
            return {}; // rows not read: the next try reads them
        const bool again = retry && retry->rowsRead;
        if (retry)
            retry->rowsRead = true;
        while (q.next()) {
            // Once read, only the rows still waiting: the others that are
            // open now belong to the caller's own recordings.
            if (again && retry->waiting.count(q.value(0).toInt()) == 0)
                continue;
            bool ok = false;
            const int w = q.value(3).toInt(&ok);
            // A row without an expiry action is one that nothing archives.
            rows.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toDouble(),
                            ok && !q.value(3).isNull() ? static_cast<std::int16_t>(w) : -1});
        }
    }
    std::vector<InterruptedRecording> result;
    for (const Row& row : rows) {
        InterruptedRecording r;
        r.id = row.id;
        r.base = baseOf(row.file);
        const std::string base = QFile::encodeName(r.base).toStdString();
        const auto files = bt::RecordingSetFiles(base);
        if (files.empty()) {
            r.why = QStringLiteral("its files are gone");
            result.push_back(r);
            continue;
        }
        if (heldOpen(files)) {
            r.outcome = InterruptedRecording::Outcome::Held;
            result.push_back(r);
            continue;
        }
        // The row's times are UTC (negative) or local, as its start shows.
        const bool utc = row.init < 0;
        const double rowStart = std::abs(row.init);
        double start = rowStart, end = rowStart, endUp = rowStart;
        bt::CRecording rec;
        if (rec.LoadRecording(base) == 0) {
            r.frames = rec.TotalFrames();
            start = bt::modTimeFuncs::FileTimeToDate(utc ? rec.StartTimeUTC() : rec.StartTime()).date;
            end = bt::modTimeFuncs::FileTimeToDate(utc ? rec.EndTimeUTC() : rec.EndTime()).date;
            // Whole seconds in the row, rounded up: its span holds the last
            // frame.
            endUp = bt::modTimeFuncs::FileTimeToDateUp(utc ? rec.EndTimeUTC() : rec.EndTime());
        } else if (!rec.NoFrameWritten() &&
                   (QFileInfo::exists(r.base + QStringLiteral(".dsc")) || QFileInfo::exists(r.base + QStringLiteral(".hhh")))) {
            // Files that hold frames but cannot be read: kept for a person
            // to look at, never closed with a guess.
            r.why = QStringLiteral("its files cannot be read (damaged or locked)");
            result.push_back(r);
            continue;
        }
        // Otherwise the writer ended before its first frame reached the disk:
        // a recording of no frames, as a clean stop of it would leave.
        const double rowEnd = std::max(endUp, rowStart);
        QSqlQuery update(QSqlDatabase::database(connection, false));
        const auto out = run(update,
                             QStringLiteral("update recs set frames = ?, endtime = ?, duration = ?, whenexpired = ? "
                                            "where id = ? and (endtime is null or endtime = 0)"),
                             {r.frames, utc ? -rowEnd : rowEnd, static_cast<double>(PackedDuration(start, end)),
                              row.whenexpired, row.id},
                             patient);
        if (retry) {
            if (!out.ok && out.busy) {
                retry->waiting.insert(row.id); // taken again by the next call
                continue;
            }
            retry->waiting.erase(row.id);
        }
        if (!out.ok) {
            r.frames = 0;
            r.why = QStringLiteral("the database did not take the update: ") + out.error;
            result.push_back(r);
            continue;
        }
        r.outcome = InterruptedRecording::Outcome::Closed;
        r.end = utc ? -rowEnd : rowEnd;
        result.push_back(r);
    }
    return result;
}

} // namespace mrv::recording
