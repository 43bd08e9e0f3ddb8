/*
 * Checks, reads and matches everything about a recording before it writes its rows, so that an
 * unreadable file ends the import before a row is inserted. ImportRec finds the camera by its
 * definition, takes the recording's values from CRecDSC and gathers the text entries in memory,
 * then hands the statements to WriteWithNewRecsId. Adding the drive to a known camera is a
 * separate step ahead of that transaction. The file name and the drive must be set before
 * ImportRec is called.
 */
#include "mrvrecovery/CRecImport.h"

#include "mrvrecovery/CRecDSC.h"
#include "mrvrecovery/NewRecsId.h"

#include "camera/C_DBCam.h"
#include "camera/RecordValues.h"
#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <vector>

namespace mrv::recovery {
namespace {

namespace bt = mrv::brennix;

constexpr double kLastDate = 2958465; // 9999-12-31

// An empty text is bound as a null of string type, so the column gets NULL rather than ''.
QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); }

} // namespace

CRecImport::CRecImport(bt::C_DBConnection& connection) : conn_(connection) {}

void CRecImport::setFileName(const QString& path)
{
    base_ = path;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // For "/a/r1.dsc" this is 3 and the base becomes "/a/r1". Without a dot, dot is -1 and never
    // above sep, so the path stays whole.
    const qsizetype ext = path.size() - dot - 1;
    // Only a dot in the file name starts an extension.
    if (dot > sep && (ext == 3 || ext == 4 || ext == 6))
        base_ = path.left(dot);
}

void CRecImport::setDrive(const QString& drive) { drive_ = drive.trimmed(); }

// Empty parts are skipped, so an empty list gives no drives and a trailing "|" adds none.
QStringList CRecImport::DriveList(const QString& pth) { return pth.split(QLatin1Char('|'), Qt::SkipEmptyParts); }

QString CRecImport::JoinDrives(const QStringList& drives) { return drives.join(QLatin1Char('|')); }

// Keeps the reason for lastError(), logs it and returns -1, so that a caller can return the result
// directly.
std::int16_t CRecImport::fail(const QString& why)
{
    error_ = why;
    note(why);
    return -1;
}

void CRecImport::note(const QString& text) const
{
    if (log_)
        log_(text);
}

std::int64_t CRecImport::PackedDuration(double start, double end)
{
    // Rounded, because the difference of two day numbers seldom falls exactly on a second. A span
    // of 0.0625 days is 5400 seconds, 1 h 30 min, and packs to 65536 + 30 * 256 = 73216.
    const auto s = static_cast<std::int64_t>(std::nearbyint((end - start) * 86400.0));
    // From 32768 hours on, the packed value would no longer fit a signed 32-bit number. An end
    // before the start packs to a negative value, which ImportRec refuses as well.
    if (s / 3600 >= 32768 || s / 3600 <= -32768)
        return -1;
    return (s / 3600) * 65536 + ((s / 60) % 60) * 256 + (s % 60);
}

std::int32_t CRecImport::FindCamByRefId(double id, std::uint8_t num)
{
    QSqlQuery q(conn_.ADODBConnection()->database());
    q.prepare(QStringLiteral("select cod from ref where refid = ? and num = ? and cod <> -1"));
    q.addBindValue(id);
    q.addBindValue(num);
    bool ok = false;
    // ok stays false when the query fails or finds no row, and toInt clears it for a value that is
    // no number; each of these gives -1.
    const int code = q.exec() && q.next() ? q.value(0).toInt(&ok) : -1;
    return ok ? code : -1;
}

std::int32_t CRecImport::FindCamByAddress(const QString& name, const QString& address, std::int32_t port,
                                          const QString& model, std::uint8_t num)
{
    QSqlQuery q(conn_.ADODBConnection()->database());
    // Empty texts are stored as NULL; a port above 32767 in its 16-bit form.
    q.prepare(QStringLiteral("select cod from ref where coalesce(nm, '') = ? and num = ? and coalesce(ip, '') = ? and "
                             "coalesce(mdl, '') = ? and port = ? and cod <> -1"));
    // The order is that of the question marks in the statement.
    for (const QVariant& v : {QVariant(name), QVariant(num), QVariant(address), QVariant(model),
                              QVariant(bt::portColumn(port))})
        q.addBindValue(v);
    bool ok = false;
    const int code = q.exec() && q.next() ? q.value(0).toInt(&ok) : -1;
    return ok ? code : -1;
}

std::int16_t CRecImport::ImportRec(bool IgnoreIfAlreadyInDB)
{
    // Cleared first, so that after a failure the getters do not show the result of an earlier
    // import.
    newId_ = -1;
    camera_ = -1;
    hasText_ = false;
    error_.clear();
    const QSqlDatabase db = conn_.ADODBConnection()->database();
    const qsizetype sep = std::max(base_.lastIndexOf(QLatin1Char('/')), base_.lastIndexOf(QLatin1Char('\\')));
    // The separator stays in front of the name, so that "/rec1" does not match a row whose file
    // ends in "/myrec1".
    const QString name = sep >= 0 ? base_.mid(sep) : QStringLiteral("/") + base_;

    if (IgnoreIfAlreadyInDB) {
        // The name compared as text at the end of file, never as a pattern.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select 1 from recs where substr(file, -length(?)) = ? or "
                                 "substr(file, -length(?)) = ?"));
        // Each text is bound twice, once for its length and once for the comparison.
        for (const QString& s : {name + QStringLiteral(".dsc"), name})
            q.addBindValue(s), q.addBindValue(s);
        if (!q.exec())
            return fail(QStringLiteral("Cannot read table recs: ") + q.lastError().text());
        if (q.next()) {
            note(QStringLiteral("Recording already in DB"));
            // Counts as success although nothing was written: NewId() stays -1, which tells this
            // case from a real import.
            return 0;
        }
    }

    bt::C_DBCam cam;
    cam.setDBConn(&conn_);
    if (cam.LoadFromFile(base_ + QStringLiteral(".rcm")) != 0)
        return fail(QStringLiteral("Cannot read the camera definition ") + base_ + QStringLiteral(".rcm"));
    // The hardware id decides when the definition has one; otherwise name, address, port, model
    // and channel count must all match.
    std::int32_t code = cam.Id != 0 ? FindCamByRefId(cam.Id, cam.num)
                                    : FindCamByAddress(cam.Nm, cam.ip, cam.Port, cam.Model(), cam.num);
    // A camera the database does not know is made inside the transaction
    // of the recording's rows, so that it is written with them or not at all.
    const bool makeCamera = code == -1;
    if (makeCamera) {
        cam.Path = drive_;
    } else if (code < -1 && !drive_.isEmpty()) {
        // Codes below -1 are cameras of imported recordings; the Path of other cameras is left
        // alone. The drive is added only when the list lacks it, so repeated imports do not
        // lengthen the list.
        bt::C_DBCam known;
        known.setDBConn(&conn_);
        if (known.LoadCamera(static_cast<std::int16_t>(code)) == 0) {
            QStringList drives = DriveList(known.Path);
            if (!drives.contains(drive_)) {
                drives.prepend(drive_);
                known.Path = JoinDrives(drives);
                known.UpdateCam();
            }
        }
    }

    CRecDSC dsc;
    dsc.setFileName(base_);
    dsc.setLog(log_);
    if (dsc.ReadFiles() != 0)
        return fail(QStringLiteral("Cannot read recording ") + base_ + QStringLiteral("; its files are kept"));
    hasText_ = dsc.HasText;
    // Taken from the end as recorded, while the row's endtime below gets the end rounded up.
    const std::int64_t duration = PackedDuration(dsc.StartDate, dsc.EndDate);
    if (duration < 0)
        return fail(QStringLiteral("The recording is too long to be listed: ") + base_);

    // Text entries, in the recording's own time base.
    struct Entry {
        double date;
        QString text;
    };
    std::vector<Entry> entries;
    if (hasText_) {
        bt::CRecording rec;
        if (rec.LoadRecording(QFile::encodeName(base_).toStdString()) < 0 || rec.LoadTextInMemory() < 0)
            return fail(QStringLiteral("Cannot read the text track of ") + base_);
        for (std::int32_t i = 0; i < rec.TotalText(); ++i) {
            QVariant text;
            std::int64_t time = 0;
            // An entry that cannot be read is left out; the others are still imported.
            if (rec.GetTextFromMemory(i, text, time) != 0)
                continue;
            const double date = bt::modTimeFuncs::FileTimeToDate(time).date;
            entries.push_back({dsc.UTC ? -date : date, text.toString().left(2048).trimmed()});
        }
        rec.CloseRecording();
    }

    // Expiry: none for an archived copy; a UTC recording's positive expiry
    // is a UTC time, one already negative stays.
    double cadtime = 0;
    std::int32_t whenExpired = -1;
    // A date of 0 or one beyond the last valid day counts as no expiry, and the row then gets 0
    // and -1.
    if (!dsc.Archived && dsc.CadDate != 0 && std::abs(dsc.CadDate) <= kLastDate) {
        cadtime = dsc.UTC && dsc.CadDate > 0 ? -dsc.CadDate : dsc.CadDate;
        whenExpired = dsc.WhenExpired;
    }
    // 25 and 's' give "25s". A missing unit becomes a space, so that no null character gets into
    // the text.
    const QString fr = QString::number(dsc.FPS0) + QChar(dsc.FPS1 ? dsc.FPS1 : ' ');

    QString error;
    // The function can run more than once, each time with a newly read id, so it only uses what
    // was prepared above.
    const std::optional<std::int32_t> id = WriteWithNewRecsId(
        conn_,
        [&](bt::WriteTransaction& t, std::int32_t id) {
            if (makeCamera) {
                if (cam.AddCamToDb(t, true) != 0)
                    return;
                // The recs row and the events below need the new camera's code, and camera_ takes
                // it after the commit.
                code = cam.DbCamId;
            }
            // Privileges an earlier recording of this id left behind.
            t.exec(bt::Sql("delete from objpriv where idObj = ? and ObjType = 6") << id);
            bt::Sql insert("insert into recs (id, camid, rectype, inittime, endtime, duration, cadtime, fr, frames, "
                           "file, wm, rs, nmx, whenexpired, lock) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // The values follow the order of the column list. A UTC start of 45000.5 is stored as
            // -45000.5.
            insert << id << code << dsc.rectype << (dsc.UTC ? -dsc.StartDate : dsc.StartDate)
                   << (dsc.UTC ? -dsc.EndDateUp : dsc.EndDateUp) << static_cast<double>(duration) << cadtime << fr
                   << dsc.TotalFrames << textOrNull(base_ + dsc.Extension) << dsc.Wm
                   << QVariant(QMetaType(QMetaType::QString)) << textOrNull(dsc.nmx) << whenExpired << dsc.Locked;
            t.exec(insert);
            for (const Entry& e : entries)
                t.exec(bt::Sql("insert into events (camid, eventdate, txt) values (?, ?, ?)") << code << e.date
                                                                                               << e.text);
        },
        &error);
    // There is an id only after a successful commit, so newId_ and camera_ never name rows that
    // were not written.
    if (id) {
        newId_ = *id;
        camera_ = code;
        return 0;
    }
    return fail(QStringLiteral("Cannot write the recording's row: ") + error);
}

} // namespace mrv::recovery
