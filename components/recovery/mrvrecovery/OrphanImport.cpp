#include "mrvrecovery/OrphanImport.h"

#include "mrvrecovery/CRecDSC.h"
#include "mrvrecovery/CRecImport.h"
#include "mrvrecovery/NewRecsId.h"

#include "mrvlang/mdl_ml.h"

#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"
#include "files/modNetShare.h"
#include "recording/CRecording.h"
#include "recording/RecordingLock.h"
#include "recording/RecordingSet.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/ComError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <optional>

namespace mrv::recovery {
namespace {

namespace bt = mrv::brennix;

QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); }

ImportResult failed(const QString& why) { return {-1, -1, why}; }

} // namespace

bool CameraExists(bt::C_DBConnection& conn, std::int32_t camera)
{
    QSqlQuery q(conn.ADODBConnection()->database());
    q.prepare(QStringLiteral("select 1 from ref where cod = ?"));
    q.addBindValue(camera);
    return q.exec() && q.next();
}

QString noCamera(std::int32_t camera)
{
    return QStringLiteral("There is no camera %1: the recording was not imported. Give the code of a camera of the "
                          "camera list, or no camera for an imported recording")
        .arg(camera);
}

QString RowPath(const QString& path)
{
    if (path.startsWith(QLatin1String("\\\\")))
        return path;
    return QFileInfo(path).absoluteFilePath();
}

ImportResult ImportFile(bt::C_DBConnection& conn, const QString& path, const QString& password)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/')))
        return {};
    const QString stem = path.left(dot + 1);
    for (const char* ext : {"arch", "dsc", "dat"})
        if (CRecDSC::Present(stem + QLatin1String(ext)))
            return ImportRecording(conn, stem + QLatin1String(ext), -1, password);
    return {};
}

namespace {

// The file a set is known by on disk: its descriptor, archive header or
// older data file, whichever is there first.
std::optional<QFileInfo> setFile(const QString& base)
{
    // A share path is reached through its mount point.
    const QString local = QString::fromStdString(bt::modNetShare::LocalPath(base.toStdString()));
    for (const char* ext : {".dsc", ".arch", ".dat"})
        if (const QFileInfo f(local + QLatin1String(ext)); f.isFile())
            return f;
    return std::nullopt;
}

// Whether two bases name the same files: the same text, or, spelt another
// way (a link on the way, "..", another mount of the folder), the same file
// by device and inode.
bool sameSet(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const auto fa = setFile(a), fb = setFile(b);
    if (!fa || !fb)
        return false;
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(fa->filePath()).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(fb->filePath()).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A row's file as the base of its set (its descriptor's, archive header's or
// data file's extension taken off; the bare base as an import stores it).
QString baseOfRow(const QString& file)
{
    for (const char* ext : {".dsc", ".arch", ".dat"})
        if (file.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            return file.left(file.size() - qsizetype(std::strlen(ext)));
    return file;
}

// The id of a recs row that already names the set of `base`, whatever path
// it names it by; -1 when none does. Only rows whose file holds the set's
// name can name it, so only they are looked at on disk.
std::optional<std::int32_t> rowOfSet(bt::C_DBConnection& conn, const QString& base, QString* error)
{
    QString name = QFileInfo(base).fileName();
    name.replace(QLatin1Char('!'), QStringLiteral("!!"))
        .replace(QLatin1Char('%'), QStringLiteral("!%"))
        .replace(QLatin1Char('_'), QStringLiteral("!_"));
    QSqlQuery q(conn.ADODBConnection()->database());
    q.prepare(QStringLiteral("select id, file from recs where file like ? escape '!' order by id"));
    q.addBindValue(QLatin1Char('%') + name + QLatin1Char('%'));
    if (!q.exec()) {
        *error = QStringLiteral("Cannot read table recs: ") + q.lastError().text();
        return std::nullopt;
    }
    while (q.next()) {
        const QString rowBase = baseOfRow(q.value(1).toString());
        if (sameSet(rowBase, base))
            return q.value(0).toInt();
    }
    return -1;
}

} // namespace

ImportResult ImportRecording(bt::C_DBConnection& conn, const QString& chosen, std::int32_t camera,
                             const QString& password)
{
    // The row names the set by its full path, so that it opens from any
    // folder, whatever folder the import was started in.
    const QString file = RowPath(chosen);
    CRecImport importer(conn);
    importer.setFileName(file);
    const QString base = importer.FileName();
    // A second row of one set would share its files: deleting either row
    // deletes the files the other still names.
    QString error;
    const std::optional<std::int32_t> listed = rowOfSet(conn, base, &error);
    if (!listed)
        return failed(error);
    if (*listed >= 0)
        return failed(QStringLiteral("The recording %1 is already in the database as recording %2; it was not "
                                     "imported again")
                          .arg(base)
                          .arg(*listed));
    if (CRecDSC::Present(base + QStringLiteral(".rcm")) && CRecDSC::Present(base + QStringLiteral(".rec"))) {
        if (importer.ImportRec(false) < 0)
            return failed(importer.lastError());
        return {0, importer.NewId(), {}};
    }

    const QSqlDatabase db = conn.ADODBConnection()->database();
    QVariant rs = textOrNull(password);
    if (password == QLatin1String("__none")) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select rs from ref where cod = ?"));
        q.addBindValue(camera);
        if (!q.exec() || !q.next())
            return failed(QStringLiteral("Camera %1 has no row in table ref").arg(camera));
        rs = textOrNull(q.value(0).toString());
    }
    bt::CRecording rec;
    if (rec.LoadRecording(QFile::encodeName(file).toStdString()) < 0)
        return failed(QStringLiteral("Cannot read recording ") + file + QStringLiteral("; its files are kept"));
    // Every recordings list joins the camera table: a row of a camera that
    // does not exist would be shown to nobody.
    if (!rec.Archived() && !CameraExists(conn, camera))
        return failed(noCamera(camera));
    try {
        std::int32_t camid = camera;
        std::int32_t rectype = 3;
        QVariant alarm{QMetaType(QMetaType::QString)};
        if (rec.Archived()) {
            rectype = rec.ArchivedRecType();
            alarm = textOrNull(rec.ArchivedAlarmID());
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select cod from ref where cod = ?"));
            q.addBindValue(rec.ArchivedCamID());
            camid = q.exec() && q.next() ? rec.ArchivedCamID() : -1;
        }
        // A UTC recording's times negative, a local one's positive.
        const bool utc = rec.UTC();
        const auto day = [&](std::int64_t ft) {
            const double d = bt::modTimeFuncs::FileTimeToDate(ft).date;
            return utc ? -d : d;
        };
        const double init = day(utc ? rec.StartTimeUTC() : rec.StartTime());
        // The end rounded up to the whole second: the row's span holds the
        // last frame.
        const double endUp = bt::modTimeFuncs::FileTimeToDateUp(utc ? rec.EndTimeUTC() : rec.EndTime());
        const double end = utc ? -endUp : endUp;
        const std::int32_t fps = rec.FPS();
        const QString fr = QString::number(fps >> 8) + QChar(fps & 0xFF ? fps & 0xFF : ' ');
        const QString stored = QString::fromStdString(rec.FileName());
        const std::int32_t duration = rec.Duration();
        const std::int32_t frames = rec.TotalFrames();
        const int wm = rec.Wm();
        const QString name = rec.Name().trimmed();
        rec.CloseRecording();

        const std::optional<std::int32_t> id = WriteWithNewRecsId(
            conn,
            [&](bt::WriteTransaction& t, std::int32_t id) {
                t.exec(bt::Sql("insert into recs (id, camid, rectype, inittime, endtime, duration, cadtime, fr, "
                               "frames, file, wm, rs, nmx, whenexpired, alarmid) values (?, ?, ?, ?, ?, ?, 0, ?, ?, "
                               "?, ?, ?, ?, -1, ?)")
                       << id << camid << rectype << init << end << duration << fr << frames << textOrNull(stored)
                       << wm << rs << textOrNull(name) << alarm);
            },
            &error);
        if (id)
            return {0, *id, {}};
        return failed(QStringLiteral("Cannot write the recording's row: ") + error);
    } catch (const platform::ComError& e) {
        return failed(QString::fromStdString(e.description()));
    }
}

} // namespace mrv::recovery

namespace mrv::recovery {

bool IsRecordingSetExtension(const QString& extension)
{
    static const QRegularExpression set(
        QStringLiteral("^(dsc|dat|hhh|ads|aud|syn|tes|lll|tex|rec|rcm|arch|[hdalt]\\d{5}|"
                       "\\d{3}\\.(mds|nnn|mtd|n\\d{5}|m\\d{5}))$"),
        QRegularExpression::CaseInsensitiveOption);
    return set.match(extension).hasMatch();
}

std::int16_t DeleteRecordingFiles(const QString& folder, const QString& name, QString* error)
{
    const QDir dir(folder);
    // The lock a writer, a player or the retention tool holds while it sets
    // the recording up or cuts it, and the files a writer or a player has
    // open: none is deleted under them.
    const std::string base = QFile::encodeName(dir.absoluteFilePath(name)).toStdString();
    bt::RecordingLock lock(base);
    const bt::RecordingLocker locker(lock, std::chrono::milliseconds(1000));
    if (!locker.owns() || bt::RecordingSetInUse(base)) {
        if (error)
            *error = mrv::lang::mdl_ml::GetTextOrEnglish(29932).arg(dir.filePath(name));
        return -1;
    }
    const QString prefix = name + QLatin1Char('.');
    for (const QString& file : dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name)) {
        if (!file.startsWith(prefix) || !IsRecordingSetExtension(file.mid(prefix.size())))
            continue;
        QFile f(dir.filePath(file));
        if (!f.remove()) {
            if (error)
                *error = mrv::lang::mdl_ml::GetTextOrEnglish(29931).arg(f.fileName(), f.errorString());
            return -1;
        }
    }
    return 0;
}

} // namespace mrv::recovery
