#include "DatabaseCheck.h"

#include "CDBUpdater.h"

#include "database/SqlConnection.h"
#include "mrv/platform/DatabaseUseLock.h"

#include <QFile>

#include <chrono>
#include <cstdio>

namespace mrv::cradley {

QString message(Text text, int code)
{
    const bool english = code >= 1 && code <= 4;
    switch (text) {
    case Text::Question:
        return english ? QStringLiteral("A previous version database has been detected.\r\n"
                                        "Do you wish to update it to the new version?")
                       : QStringLiteral("Se ha detectado que la base de datos instalada pertenece a una versión "
                                        "anterior de Caldrix.\r\n¿Desea actualizarla a la nueva versión?");
    case Text::Success:
        return english ? QStringLiteral("Database successfully updated!")
                       : QStringLiteral("Base de datos actualizada correctamente!");
    case Text::Failure:
        break;
    }
    return english ? QStringLiteral("Unable to update database. Please run Wyncott manually once Setup is completed.")
                   : QStringLiteral("Imposible actualizar la base de datos. Por favor, ejecute Wyncott manualmente "
                                    "una vez finalizada la instalación.");
}

int languageCode(const QString& argument)
{
    bool ok = false;
    const int code = argument.trimmed().toInt(&ok);
    return ok && code >= 1 && code <= 4 ? code : 0;
}

QString oldDatabaseName(const QString& live, const QDateTime& when)
{
    QString stem = live;
    if (stem.endsWith(QStringLiteral(".ddd"), Qt::CaseInsensitive))
        stem.chop(4);
    return stem + QStringLiteral("Setup") + when.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".ddd");
}

namespace {

bool systemRename(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

std::function<bool(const QString&, const QString&)>& renamer()
{
    static std::function<bool(const QString&, const QString&)> rename = systemRename;
    return rename;
}

bool renameFile(const QString& from, const QString& to) { return renamer()(from, to); }

} // namespace

void setRenameForTests(std::function<bool(const QString&, const QString&)> rename)
{
    renamer() = rename ? std::move(rename) : systemRename;
}

int CheckDatabase(const QString& live, int code, const Dialogs& dialogs)
{
    ulvestad::CDBUpdater updater;
    updater.setSrcFileName(live);
    updater.setPassword(brennix::SqlConnection::databasePassword());
    updater.DetectVersion();
    if (updater.Version() == ulvestad::kLastSchemaVersion)
        return UpToDate;
    // A missing or foreign file cannot be upgraded: no question to ask.
    if (updater.Version() < 0) {
        dialogs.warn(message(Text::Failure, code));
        return Failed;
    }
    if (!dialogs.ask(message(Text::Question, code)))
        return Refused;

    // No program may have the live file open from the copy to the swap: a
    // row written meanwhile would land only in the old file.
    platform::DatabaseUseLock inUse;
    bool noLock = false;
    if (!inUse.acquire(QFile::encodeName(live).toStdString(), platform::FileShareLock::Mode::Exclusive,
                       std::chrono::milliseconds(0), &noLock) &&
        !noLock) {
        dialogs.warn(message(Text::Failure, code));
        return Failed;
    }
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const QString upgraded = live + QString::number(static_cast<qint32>(ticks));
    updater.setDestFileName(upgraded);
    updater.setSourceLockHeld(inUse.held());
    if (updater.Update(ulvestad::kLastSchemaVersion) != 0) {
        QFile::remove(upgraded);
        dialogs.warn(message(Text::Failure, code));
        return Failed;
    }
    const QString old = oldDatabaseName(live, QDateTime::currentDateTime());
    const bool firstDone = renameFile(live, old);
    if (!firstDone || !renameFile(upgraded, live)) {
        if (firstDone)
            renameFile(old, live);
        QFile::remove(upgraded);
        dialogs.warn(message(Text::Failure, code));
        return Failed;
    }
    dialogs.inform(message(Text::Success, code));
    return Upgraded;
}

} // namespace mrv::cradley
