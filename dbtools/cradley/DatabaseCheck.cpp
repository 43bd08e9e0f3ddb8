/*
 * Checks one database file and, where needed, swaps in an upgraded copy. CheckDatabase reads the
 * version, asks through the Dialogs callbacks, takes the lock, lets the updater write the copy,
 * then performs two renames. Each early return comes before the live file is renamed, except the
 * one after a failed swap. Message texts come from the language catalogue, so loadTexts has to run
 * before message for them to be in the site's language.
 */
#include "DatabaseCheck.h"

#include "CDBUpdater.h"

#include "database/C_DBConnection.h"
#include "database/SqlConnection.h"
#include "mrvlang/mdl_ml.h"
#include "mrv/platform/FileShareLock.h"
#include "mrv/platform/DatabaseUseLock.h"

#include <QFile>

#include <chrono>
#include <cstdio>

namespace mrv::cradley {

// Failure leaves the switch for the final return, which also gives a value outside the enum a
// text.
QString message(Text text)
{
    using lang::mdl_ml::GetTextOrEnglish;
    switch (text) {
    case Text::Title:
        return GetTextOrEnglish(29301);
    case Text::Question:
        return GetTextOrEnglish(29302) + QStringLiteral("\r\n") + GetTextOrEnglish(29303);
    case Text::Success:
        return GetTextOrEnglish(29304);
    case Text::Failure:
        break;
    }
    return GetTextOrEnglish(29305);
}

bool loadTexts(const QString& live, QString* reason)
{
    // A pending language choice is left to the suite's programs.
    brennix::C_DBConnection connection;
    QString why;
    // The language is loaded only if the database opened; LoadLanguage reports success as 0.
    const bool loaded = connection.ADODBConnection()->openReadOnly(live, &why) &&
                        lang::mdl_ml::LoadLanguage(connection, &why, QString()) == 0;
    if (!loaded && reason)
        *reason = why;
    return loaded;
}

QString oldDatabaseName(const QString& live, const QDateTime& when)
{
    QString stem = live;
    // The suffix matches in any case but is written back in lower case: "a.DDD" becomes "aSetup"
    // plus 14 digits plus ".ddd". A name without it is kept whole.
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
    // One shared function object, built on first use, so a replacement stays in force until it is
    // set again.
    static std::function<bool(const QString&, const QString&)> rename = systemRename;
    return rename;
}

bool renameFile(const QString& from, const QString& to) { return renamer()(from, to); }

} // namespace

void setRenameForTests(std::function<bool(const QString&, const QString&)> rename)
{
    renamer() = rename ? std::move(rename) : systemRename;
}

int CheckDatabase(const QString& live, const Dialogs& dialogs)
{
    ulvestad::CDBUpdater updater;
    updater.setSrcFileName(live);
    updater.setPassword(brennix::SqlConnection::databasePassword());
    updater.DetectVersion();
    if (updater.Version() == ulvestad::kLastSchemaVersion)
        return UpToDate;
    // A missing or foreign file cannot be upgraded: no question to ask.
    if (updater.Version() < 0) {
        dialogs.warn(message(Text::Failure));
        return Failed;
    }
    if (!dialogs.ask(message(Text::Question)))
        return Refused;

    // No program may have the live file open from the copy to the swap: a
    // row written meanwhile would land only in the old file.
    platform::DatabaseUseLock inUse;
    std::string busy;
    // With a wait of zero milliseconds, a database in use fails at once instead of keeping the
    // person waiting.
    if (!inUse.acquire(QFile::encodeName(live).toStdString(), platform::FileShareLock::Mode::Exclusive,
                       std::chrono::milliseconds(0), &busy)) {
        dialogs.warn(message(Text::Failure));
        return Failed;
    }
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    // The number follows the whole name, so ticks of 1234 give "vureda.ddd1234" in the live file's
    // own directory.
    const QString upgraded = live + QString::number(static_cast<qint32>(ticks));
    updater.setDestFileName(upgraded);
    updater.setSourceLockHeld(inUse.held());
    // The live file still has its name here, so dropping the copy is enough.
    if (updater.Update(ulvestad::kLastSchemaVersion) != 0) {
        QFile::remove(upgraded);
        dialogs.warn(message(Text::Failure));
        return Failed;
    }
    const QString old = oldDatabaseName(live, QDateTime::currentDateTime());
    const bool firstDone = renameFile(live, old);
    // If the first rename fails the second is not tried, and there is nothing to undo.
    if (!firstDone || !renameFile(upgraded, live)) {
        if (firstDone)
            renameFile(old, live);
        QFile::remove(upgraded);
        dialogs.warn(message(Text::Failure));
        return Failed;
    }
    dialogs.inform(message(Text::Success));
    return Upgraded;
}

} // namespace mrv::cradley
