#include "tessaro/RecordingImporter.h"

#include "mrvrecovery/CRecImport.h"
#include "mrvrecovery/OrphanImport.h"
#include "mrvuserlog/UserLogWriter.h"

#include "database/C_DBConnection.h"
#include "database/SqlConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace mrv::player {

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
    // A path typed relative to the folder the import runs in is made whole
    // first: the row, the copy and the user log name the set by it.
    fileName = mrv::recovery::RowPath(fileName);
    // Nothing is copied for a camera that is not there.
    if (cameraId != -1 && !mrv::recovery::CameraExists(connection_, cameraId)) {
        result.error = mrv::recovery::noCamera(cameraId);
        return result;
    }
    if (!copyToFolder.isEmpty() && !copyFiles(fileName, copyToFolder, &result.error))
        return result;
    mrv::recovery::CRecImport naming(connection_);
    naming.setFileName(fileName);
    const QString base = naming.FileName();
    const bool ownSet =
        QFileInfo(base + QStringLiteral(".rcm")).isFile() && QFileInfo(base + QStringLiteral(".rec")).isFile();
    const mrv::recovery::ImportResult r = mrv::recovery::ImportRecording(connection_, fileName, cameraId, password);
    if (r.result != 0 || r.id < 0) {
        // A recording that could not be read or written is reported, not
        // logged as imported.
        result.outcome = ImportResult::Outcome::Failed;
        result.error = r.error;
        return result;
    }
    result.outcome = ownSet ? ImportResult::Outcome::RecImport : ImportResult::Outcome::Row;
    result.id = r.id;
    QSqlQuery q(connection_.ADODBConnection()->database());
    q.prepare(QStringLiteral("select frames,file from recs where id=?"));
    q.addBindValue(r.id);
    if (q.exec() && q.next()) {
        result.frames = q.value(0).toInt();
        result.file = q.value(1).toString();
    }
    if (writeUserLog)
        writeUserLog(5005, fileName);
    else
        mrv::userlog::gbl_funcs::WriteUserLog(5005, fileName);
    return result;
}

} // namespace mrv::player
