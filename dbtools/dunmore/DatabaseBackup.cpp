#include "DatabaseBackup.h"

#include "database/SqlConnection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <fcntl.h>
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

Result RunBackup(const QString& argument)
{
    QString database;
    int copies = 0;
    if (!ParseArgument(argument, &database, &copies))
        return WrongArgument;
    const QByteArray dbName = QFile::encodeName(database);
    struct stat st {};
    if (::stat(dbName.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Failed;
    const mode_t mode = st.st_mode & 0777;

    QDir backup(QFileInfo(database).absolutePath());
    const QString folder = backup.filePath(QStringLiteral("backup"));
    if (!QFileInfo(folder).isDir() && ::mkdir(QFile::encodeName(folder).constData(), 0770) != 0)
        return Failed;
    backup.setPath(folder);

    // At most `copies` with the new one: the oldest go first.
    QStringList existing =
        backup.entryList({QStringLiteral("*.dddbackup")}, QDir::Files, QDir::Name);
    while (existing.size() >= copies)
        if (!QFile::remove(backup.filePath(existing.takeFirst())))
            return Failed;

    const QString name =
        QStringLiteral("vureda") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
        QStringLiteral(".dddbackup");
    const QString target = backup.filePath(name);
    const QString partial = backup.filePath(QLatin1Char('.') + name + QStringLiteral(".part"));
    if (QFileInfo::exists(target))
        return Failed; // one copy per second is enough; the earlier one stays
    QFile::remove(partial);
    // An empty file with the database's permissions: SQLite writes into it.
    const int fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return Failed;
    const bool modeSet = ::fchmod(fd, mode) == 0;
    ::close(fd);

    bool ok = modeSet;
    if (ok) {
        brennix::SqlConnection db;
        ok = db.open(database);
        if (ok) {
            QSqlQuery q(db.database());
            q.exec(QStringLiteral("PRAGMA busy_timeout=10000"));
            ok = q.prepare(QStringLiteral("VACUUM INTO ?"));
            q.addBindValue(partial);
            ok = ok && q.exec();
            q.finish();
        }
        db.close();
    }
    if (!ok || ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        return Failed;
    }
    return Done;
}

} // namespace mrv::dunmore
