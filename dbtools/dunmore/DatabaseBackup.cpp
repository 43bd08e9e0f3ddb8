#include "DatabaseBackup.h"

#include "database/SqlConnection.h"
#include "files/SiteFile.h"
#include "mrv/platform/DatabaseUseLock.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/LogText.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mrv::dunmore {

bool ParseArgument(const QString& argument, QString* database, int* copies)
{
    const qsizetype at = argument.lastIndexOf(QLatin1Char('#'));
    if (at <= 0)
        return false;
    bool ok = false;
    const int n = argument.mid(at + 1).trimmed().toInt(&ok);
    if (!ok || n < 1)
        return false;
    *database = argument.left(at);
    *copies = n;
    return true;
}

namespace {

Result fail(QString* error, const QString& message, Result result = Failed)
{
    if (error)
        *error = message;
    return result;
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A name for this run's copy; runs within one second wait for the next.
QString freeName(const QDir& folder)
{
    for (int attempt = 0;; ++attempt) {
        const QString name = QStringLiteral("vureda") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
                             QStringLiteral(".dddbackup");
        if (!QFileInfo::exists(folder.filePath(name)) || attempt == 3)
            return name;
        QThread::msleep(1000 - static_cast<unsigned long>(QTime::currentTime().msec()));
    }
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(handle.data())
                                                                            : nullptr;
}

// Writes the copy of `database` into the empty file `target` and checks it.
// The copy is written in one pass, compacted as it goes, within one read of
// the live file: it is the file as it stood at one commit, and the file's
// write-ahead log lets the writers go on meanwhile. It keeps no log, so that
// it is one file that opens wherever it is put. Writing it once (not a page
// copy that is then compacted on its own) keeps the disk free for the
// writers' own syncs while the copy is made.
bool copyInto(const QString& database, const QString& target, QString* error)
{
    {
        brennix::SqlConnection from;
        if (!from.openReadOnly(database, error))
            return false;
        if (sqlite3* source = handleOf(from.database()))
            sqlite3_busy_timeout(source, 10000);
        QSqlQuery vacuum(from.database());
        vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
        vacuum.addBindValue(target);
        if (!vacuum.exec()) {
            *error = vacuum.lastError().text();
            return false;
        }
    }
    // The copy is written without syncs of its own: it reaches the disk
    // before it takes its name (the caller's commit syncs it).
    brennix::SqlConnection copy;
    if (!copy.openReadOnly(target, error))
        return false;
    QSqlQuery check(copy.database());
    if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next() ||
        check.value(0).toString() != QLatin1String("ok")) {
        *error = QStringLiteral("the copy does not pass the database check: ") +
                 (check.isActive() ? check.value(0).toString() : check.lastError().text());
        return false;
    }
    return true;
}

// The use locks of unfinished copies that an earlier run left when it was
// ended before its clean-up (its own, and nobody holds them).
void removeLeftoverLocks()
{
    static const QRegularExpression part(QStringLiteral("^%2Evureda\\d{14}\\.dddbackup\\..*-[0-9a-f]{16}\\.use$"));
    const QDir locks(QString::fromStdString((platform::InstallationFolder::runDir() / "locks").string()));
    for (const QString& name : locks.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (part.match(name).hasMatch())
            platform::removeUnheldLockFile(QFile::encodeName(locks.filePath(name)).toStdString());
}

} // namespace

Result RunBackup(const QString& argument, QString* error)
{
    QString database;
    int copies = 0;
    if (!ParseArgument(argument, &database, &copies))
        return fail(error, QStringLiteral("wrong command line \"%1\": <database>#<copies> expected").arg(argument),
                    WrongArgument);
    removeLeftoverLocks();
    const QByteArray dbName = QFile::encodeName(database);
    struct stat st {};
    if (::stat(dbName.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(error, QStringLiteral("no database file at %1").arg(database));
    const mode_t mode = st.st_mode & 0777;

    QDir backup(QFileInfo(database).absolutePath());
    const QString folder = backup.filePath(QStringLiteral("backup"));
    if (!QFileInfo(folder).isDir() && ::mkdir(QFile::encodeName(folder).constData(), 0770) != 0)
        return fail(error, QStringLiteral("cannot make the folder %1: %2").arg(folder, systemError()));
    backup.setPath(folder);

    const QString name = freeName(backup);
    const QString target = backup.filePath(name);
    if (QFileInfo::exists(target))
        return fail(error, QStringLiteral("a backup named %1 exists already").arg(target));
    // An empty file with the database's permissions under a name nobody can
    // guess, made anew (never what a member put in the folder): SQLite
    // writes into it by its name, and it takes the backup's name when whole.
    platform::AtomicSiteFile part(QFile::encodeName(target).toStdString(), mode);
    if (part.fd() < 0)
        return fail(error, QStringLiteral("cannot write into %1: %2").arg(folder, QString::fromStdString(part.error())));
    const QString partial = backup.filePath(QFile::decodeName(QByteArray::fromStdString(part.partName())));

    // Every connection to a database file shares a lock on it that a
    // replacement holds alone: the new file's writer lock would stop the
    // copy's own connections, so it is let go while they work (the copy's
    // name is this second's, which no other run sweeps meanwhile).
    ::flock(part.fd(), LOCK_UN);
    QString why;
    bool copied = copyInto(database, partial, &why);
    ::flock(part.fd(), LOCK_EX);
    // What SQLite wrote by the name is the new file only while the name
    // still holds it.
    struct stat mine {}, named {};
    if (copied && (::fstat(part.fd(), &mine) != 0 || ::lstat(QFile::encodeName(partial).constData(), &named) != 0 ||
                   mine.st_dev != named.st_dev || mine.st_ino != named.st_ino)) {
        why = QStringLiteral("another file took the place of the unfinished copy %1").arg(partial);
        copied = false;
    }
    if (copied && !part.commit(false)) {
        why = QString::fromStdString(part.error());
        copied = false;
    }
    if (!copied)
        part.discard();
    // The unfinished copy's use lock goes with its name.
    platform::DatabaseUseLock::removeLockFile(QFile::encodeName(partial).toStdString());
    if (!copied)
        return fail(error, QStringLiteral("the backup of %1 failed: %2").arg(database, why));

    // The new copy is in place: now the oldest go, down to the count.
    // Only copies this tool named count: a copy kept by hand under another
    // name in the same folder is never deleted.
    static const QRegularExpression own(QStringLiteral("^vureda\\d{14}\\.dddbackup$"));
    QStringList existing = backup.entryList({QStringLiteral("vureda*.dddbackup")}, QDir::Files, QDir::Name)
                               .filter(own);
    while (existing.size() > copies) {
        const QString oldest = backup.filePath(existing.takeFirst());
        if (!QFile::remove(oldest))
            return fail(error, QStringLiteral("cannot delete the old backup %1").arg(oldest));
    }
    return Done;
}

void WriteLog(const QString& line)
{
    const QString folder = QString::fromStdString(platform::InstallationFolder::logDir().string());
    platform::makeSiteFolders(platform::InstallationFolder::logDir(), nullptr, platform::kSharedFolderMode);
    QFile f(QDir(folder).filePath(QStringLiteral("dunmore") +
                                  QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log")));
    if (!brennix::OpenSiteFile(f, QIODevice::WriteOnly | QIODevice::Append, brennix::kServiceFile))
        return;
    f.write(QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss\t")).toUtf8() +
            QByteArray::fromStdString(platform::logText(line.toStdString())) + "\n");
}

} // namespace mrv::dunmore
