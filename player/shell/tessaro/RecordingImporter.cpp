#include "tessaro/RecordingImporter.h"

#include "mrvuserlog/UserLogWriter.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/SqlConnection.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/ComError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace mrv::player {
namespace {

QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// The path without an extension of 3, 4 or 6 characters.
QString baseOf(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    if (dot <= slash)
        return fileName;
    const int ext = static_cast<int>(fileName.size()) - dot - 1;
    return (ext == 3 || ext == 4 || ext == 6) ? fileName.left(dot) : fileName;
}

constexpr int kIdTries = 5;

} // namespace

QString RecordingImporter::Resolve(const QString& chosen)
{
    const int dot = chosen.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString base = chosen.left(dot + 1);
    for (const char* ext : {"arch", "dsc", "dat"}) {
        const QString path = base + QLatin1String(ext);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool RecordingImporter::copyFiles(QString& fileName, QString folder, QString* error)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (slash < 0 || dot < slash) {
        *error = QStringLiteral("%1 names no folder or no extension: nothing was copied").arg(fileName);
        return false;
    }
    const QString sourceFolder = fileName.left(slash + 1);
    const QString pattern = fileName.mid(slash + 1, dot - slash) + QLatin1Char('*');
    const QStringList names = QDir(sourceFolder).entryList({pattern}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        // QFile::copy never overwrites: a file of that name already in the
        // destination stops the import.
        if (!QFile::copy(sourceFolder + name, folder + name)) {
            *error = QStringLiteral("%1 could not be copied to %2 (a file of that name may be there already, or "
                                    "the folder is not writable): the recording was not imported")
                         .arg(sourceFolder + name, folder);
            return false;
        }
    }
    fileName = folder + fileName.mid(slash + 1);
    return true;
}

ImportResult RecordingImporter::ImportRec(QString& fileName, std::int32_t cameraId, const QString& password,
                                          const QString& copyToFolder)
{
    ImportResult result;
    if (!copyToFolder.isEmpty() && !copyFiles(fileName, copyToFolder, &result.error))
        return result;
    const auto log = [&] {
        if (writeUserLog)
            writeUserLog(5005, fileName);
        else
            mrv::userlog::gbl_funcs::WriteUserLog(5005, fileName);
    };
    const QString base = baseOf(fileName);
    if (QFileInfo(base + QStringLiteral(".rcm")).isFile() && QFileInfo(base + QStringLiteral(".rec")).isFile()) {
        if (recImport)
            recImport(fileName);
        result.outcome = ImportResult::Outcome::RecImport;
        result.file = fileName;
        log();
        return result;
    }
    try {
        result = insertRow(fileName, cameraId, password);
    } catch (const mrv::platform::ComError& e) {
        result.outcome = ImportResult::Outcome::Failed;
        result.error = QString::fromStdString(e.description());
    }
    // A recording that could not be read is reported, not logged as imported.
    if (result.outcome == ImportResult::Outcome::Row)
        log();
    return result;
}

ImportResult RecordingImporter::insertRow(const QString& fileName, std::int32_t cameraId, const QString& password)
{
    ImportResult result;
    QSqlDatabase db = connection_.ADODBConnection()->database();
    QString rs = password;
    if (password == QLatin1String("__none")) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select rs from ref where cod=?"));
        q.addBindValue(cameraId);
        rs = q.exec() && q.next() ? q.value(0).toString() : QString();
    }

    mrv::brennix::CRecording rec;
    if (rec.LoadRecording(fileName.toStdString()) < 0) {
        result.outcome = ImportResult::Outcome::Unreadable;
        result.error = QStringLiteral("the recording %1 cannot be read (missing, damaged or locked)").arg(fileName);
        return result;
    }
    const auto date = [](std::int64_t fileTime, bool utc) {
        const double d = mrv::brennix::modTimeFuncs::FileTimeToDate(fileTime).date;
        return utc ? -d : d;
    };
    const std::int32_t fps = rec.FPS();
    const int version = mrv::brennix::CGlobal::version();
    std::int32_t camId = cameraId;
    QVariant alarmId;
    int recType = 3;
    if (version >= 40 && rec.Archived()) {
        recType = rec.ArchivedRecType();
        alarmId = textOrNull(rec.ArchivedAlarmID());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select cod from ref where cod=?"));
        q.addBindValue(rec.ArchivedCamID());
        camId = q.exec() && q.next() ? rec.ArchivedCamID() : -1;
    }
    QVariantList values{camId,
                        recType,
                        date(rec.StartTime(), rec.UTC()),
                        date(rec.EndTime(), rec.UTC()),
                        static_cast<double>(rec.Duration()),
                        0.0,
                        textOrNull(QString::number(fps / 256) + QChar(fps % 256)),
                        rec.TotalFrames(),
                        textOrNull(QString::fromStdString(rec.FileName())),
                        static_cast<int>(rec.Wm()),
                        textOrNull(rs),
                        textOrNull(rec.Name().trimmed())};
    QString columns = QStringLiteral("camid,rectype,inittime,endtime,duration,cadtime,fr,frames,file,wm,rs,nmx");
    if (version >= 40) {
        columns += QStringLiteral(",whenexpired");
        values << -1;
        if (rec.Archived()) {
            columns += QStringLiteral(",alarmid");
            values << alarmId;
        }
    }
    result.frames = rec.TotalFrames();
    result.file = QString::fromStdString(rec.FileName());
    rec.CloseRecording();

    // The new id is the highest plus one, taken and used in one transaction;
    // another writer that took the same id first makes us take the next.
    QString error;
    for (int attempt = 0; attempt < kIdTries; ++attempt) {
        if (!db.transaction()) {
            error = db.lastError().text();
            continue;
        }
        QSqlQuery q(db);
        std::int32_t id = 0;
        bool ok = q.exec(QStringLiteral("select max(id) from recs"));
        if (ok && q.next() && !q.value(0).isNull())
            id = q.value(0).toInt() + 1;
        if (ok && version >= 70) {
            q.prepare(QStringLiteral("delete from objpriv where idObj=? and ObjType=6"));
            q.addBindValue(id);
            ok = q.exec();
        }
        if (ok) {
            q.prepare(QStringLiteral("insert into recs (id,%1) values (?%2)")
                          .arg(columns, QStringLiteral(",?").repeated(static_cast<int>(values.size()))));
            q.addBindValue(id);
            for (const QVariant& v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
        if (ok) {
            q.prepare(QStringLiteral("select count(*) from recs where id=?"));
            q.addBindValue(id);
            ok = q.exec() && q.next();
            if (ok && q.value(0).toInt() != 1) {
                db.rollback();
                error = QStringLiteral("the id %1 was taken meanwhile").arg(id);
                continue;
            }
        }
        if (!ok) {
            error = q.lastError().text();
            db.rollback();
            continue;
        }
        if (!db.commit()) {
            error = db.lastError().text();
            db.rollback();
            continue;
        }
        result.outcome = ImportResult::Outcome::Row;
        result.id = id;
        return result;
    }
    result.outcome = ImportResult::Outcome::Failed;
    result.error = QStringLiteral("the recording %1 could not be added to the database: %2").arg(fileName, error);
    return result;
}

} // namespace mrv::player
