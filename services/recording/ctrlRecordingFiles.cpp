// What a recording control writes beside each recording: the ".rec" and
// ".rcm" companion files and the recording's privilege rows.
#include "ctrlRecording.h"

#include "RecordingExtras.h"

#include "database/CGlobal.h"
#include "database/SqlConnection.h"
#include "recording/RecFile.h"
#include "recording/TimeHelpers.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>

namespace mrv::recording {

namespace {

// The privilege a user has on a camera that carries over to its recordings.
constexpr std::int32_t kCameraCarriedBit = 0x400000;
// A privilege row is saved again this often, 500 ms apart, before the
// recording's start counts as failed.

} // namespace

// The camera record, over a connection of the control's own to the shared
// database file; nothing when the camera cannot be loaded.
brennix::C_DBCam* ctrlRecording::cameraRecord()
{
    RecordingExtras& x = extras();
    if (!x.dbConn.ADODBConnection()->isOpen()) {
        const QString file = QSqlDatabase::database(db_, false).databaseName();
        if (file.isEmpty() || !x.dbConn.ADODBConnection()->open(file))
            return nullptr;
    }
    if (!x.dbCam) {
        x.dbCam = std::make_unique<brennix::C_DBCam>();
        x.dbCam->setDBConn(&x.dbConn);
    }
    if (x.dbCam->LoadCamera(static_cast<std::int16_t>(camera_)) != 0)
        return nullptr;
    return x.dbCam.get();
}

bool ctrlRecording::writeCompanionFiles(double expiry, std::int32_t whenexpired, QString* error)
{
    // The row's descriptive columns beside the recording, so that it can be
    // described and imported again without the database; the expiry as the
    // row holds it (negative for UTC).
    const double cadtime = brennix::modUTC::LoadUTCFlag() ? -expiry : expiry;
    if (!WriteRECFile(recFile_ + QStringLiteral(".rec"), cadtime, nmx_, static_cast<std::int16_t>(recType_),
                      wm_ ? 1 : 0, rs_, 0, static_cast<std::int16_t>(whenexpired))) {
        *error = QStringLiteral("cannot write %1.rec (%2)").arg(recFile_, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The camera definition beside the recording, so that it can be shown
    // without the database.
    if (brennix::C_DBCam* cam = cameraRecord()) {
        if (cam->SaveToFile(recFile_ + QStringLiteral(".rcm")) != 0) {
            *error = QStringLiteral("cannot write %1.rcm").arg(recFile_);
            return false;
        }
    }
    return true;
}

bool ctrlRecording::copyPrivileges(QString* error)
{
    QSqlDatabase db = QSqlDatabase::database(db_, false);
    execute(QStringLiteral("delete from objpriv where idObj = ? and ObjType = 6"), {recId_});
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select usr, priv from objpriv where idObj = ? and ObjType = 7"));
    q.addBindValue(prog_);
    if (!q.exec())
        return true; // nothing to copy
    std::vector<std::pair<QVariant, std::int32_t>> rows;
    while (q.next())
        rows.emplace_back(q.value(0), q.value(1).toInt());
    q.finish();
    if (rows.empty())
        return true;
    brennix::C_DBCam* cam = cameraRecord();
    for (auto& [usr, priv] : rows) {
        if (cam) {
            const auto entry = cam->UserPrivCll().find(QStringLiteral("k") + usr.toString());
            if (entry && (entry->priv & kCameraCarriedBit))
                priv |= kCameraCarriedBit;
        }
        // A database that takes no row fails the start, which its timer
        // tries again.
        if (!execute(QStringLiteral("insert into objpriv (idObj, ObjType, usr, priv) values (?, 6, ?, ?)"),
                     {recId_, usr, priv}, error))
            return false;
    }
    return true;
}

} // namespace mrv::recording
