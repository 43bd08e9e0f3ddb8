#include "CDBUpdater.h"

#include "SchemaSteps.h"
#include "SqliteSteps.h"

#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"

#include "mrv/platform/DatabaseUseLock.h"
#include "mrv/platform/NamedMutex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mrv::ulvestad {
namespace {

using brennix::SqlConnection;

// Who may open a database file: its owner, group and mode. The working file
// that replaces a database takes those of the file it replaces (or copies),
// so an installation's database stays the suite user's and open to its
// group whoever runs the upgrade.
struct FileAccess {
    mode_t mode = 0660;
    uid_t owner = static_cast<uid_t>(-1); // -1: the creator's
    gid_t group = static_cast<gid_t>(-1);
};

std::optional<FileAccess> accessOf(const QString& file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return std::nullopt;
    return FileAccess{static_cast<mode_t>(st.st_mode & 0777), st.st_uid, st.st_gid};
}

// The access of `first` when it exists, else of `second`, else 0660 and
// the creator's.
FileAccess accessOf(const QString& first, const QString& second)
{
    if (auto a = accessOf(first))
        return *a;
    return accessOf(second).value_or(FileAccess{});
}

// The working file: a fresh name beside the destination (so the final
// rename stays on one file system), removed unless it was put in place.
class WorkFile {
public:
    bool create(const QString& besides, const FileAccess& access, QString* error)
    {
        const QFileInfo target(besides);
        QByteArray pattern =
            QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() + ".upd.XXXXXX");
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            *error = QStringLiteral("cannot make a working file beside %1: %2")
                         .arg(besides, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        path_ = QFile::decodeName(pattern);
        // The owner before the mode, which a change of owner may cut. A user
        // other than root cannot give the file away, but keeps its group
        // where the user belongs to it.
        if (access.owner != static_cast<uid_t>(-1) && ::fchown(fd, access.owner, access.group) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), access.group) != 0) {
            // Then the creator's group, as any file this user makes.
        }
        const bool moded = ::fchmod(fd, access.mode) == 0;
        ::close(fd);
        if (!moded) {
            *error = QStringLiteral("cannot give the working file %1 the mode of %2: %3")
                         .arg(path_, besides, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        return true;
    }
    ~WorkFile()
    {
        if (!path_.isEmpty())
            QFile::remove(path_);
        forgetLock();
    }
    const QString& path() const { return path_; }
    // Puts the working file in the place of `target`.
    bool moveTo(const QString& target, QString* error)
    {
        if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()) != 0) {
            *error = QStringLiteral("cannot put the upgraded database in place at %1: %2")
                         .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        forgetLock();
        path_.clear();
        return true;
    }

private:
    // The working file's use lock goes with its name.
    void forgetLock()
    {
        if (!path_.isEmpty())
            platform::DatabaseUseLock::removeLockFile(QFile::encodeName(path_).toStdString());
    }

    QString path_;
};

// A consistent copy of `source` (which others may be writing) into the
// empty file `target`. `lockHeld`: the caller holds the source's use lock.
bool copyDatabase(const QString& source, const QString& target, QString* error, bool lockHeld = false)
{
    SqlConnection from;
    from.setUseLockHeldByCaller(lockHeld);
    if (!from.openReadOnly(source, error))
        return false;
    QSqlQuery q(from.database());
    q.prepare(QStringLiteral("VACUUM INTO ?"));
    q.addBindValue(target);
    if (!q.exec()) {
        *error = QStringLiteral("cannot copy %1: %2").arg(source, q.lastError().text());
        return false;
    }
    return true;
}

int probeVersion(const QString& file, bool lockHeld = false)
{
    auto connection = std::make_shared<SqlConnection>();
    connection->setUseLockHeldByCaller(lockHeld);
    if (!QFileInfo(file).isFile() || !connection->openReadOnly(file))
        return -1;
    {
        // Any SQLite file opens; one of the suite's has its cameras' table
        // (or, at version 0, its camera models' table).
        QSqlQuery q(connection->database());
        if (!q.exec(QStringLiteral("select count(*) from sqlite_master where type='table' and "
                                   "lower(name) in ('ref', 'refm')")) ||
            !q.next() || q.value(0).toInt() == 0)
            return -1;
    }
    brennix::C_DBConnection conn;
    conn.setADODBConnection(connection);
    return brennix::SharedDatabase::detectVersion(conn);
}

} // namespace

void CDBUpdater::DetectVersion() { version_ = probeVersion(src_, sourceLockHeld_); }

std::int32_t CDBUpdater::VersionOf(const QString& file) { return probeVersion(file); }

std::int32_t CDBUpdater::fail(const QString& message)
{
    lastError_ = message;
    if (onError_)
        onError_(message);
    return -1;
}

std::int32_t CDBUpdater::Update(std::int16_t TargetVersion)
{
    lastError_.clear();
    platform::NamedMutex mutex("dbupd");
    platform::NamedMutexLocker hold(mutex);
    DetectVersion();
    if (version_ < 0)
        return fail(QStringLiteral("%1 is not a database of the suite").arg(src_));
    if (dest_.isEmpty())
        return fail(QStringLiteral("no file was named for the upgraded database"));

    QString error;
    WorkFile work;
    if (!work.create(dest_, accessOf(dest_, src_), &error) ||
        !copyDatabase(src_, work.path(), &error, sourceLockHeld_))
        return fail(error);

    bool ok = true;
    {
        SqlConnection db;
        ok = db.open(work.path(), &error);
        if (!ok)
            error = QStringLiteral("cannot open the copy of %1: %2").arg(src_, error);
        QSqlDatabase handle = db.database();
        for (int n = version_ + 1; ok && n <= TargetVersion && n <= kLastVersion; ++n)
            ok = runStepOnSqlite(handle, n, &error);
        db.close();
    }
    // After a failed step the copy holds the version the last good step
    // reached, which the destination then has.
    QString moveError;
    if (!work.moveTo(dest_, &moveError))
        return fail(ok ? moveError : error);
    return ok ? 0 : fail(error);
}

std::int16_t CDBUpdater::RunStep(std::int32_t n)
{
    lastError_.clear();
    if (n < 1 || n > kLastVersion)
        return 0;
    platform::NamedMutex mutex("dbupd");
    platform::NamedMutexLocker hold(mutex);
    QString error;
    WorkFile work;
    if (dest_.isEmpty() || !work.create(dest_, accessOf(dest_, dest_), &error) ||
        !copyDatabase(dest_, work.path(), &error))
        return static_cast<std::int16_t>(fail(error.isEmpty() ? QStringLiteral("no database to upgrade") : error));
    bool ok = false;
    {
        SqlConnection db;
        ok = db.open(work.path(), &error);
        QSqlDatabase handle = db.database();
        ok = ok && runStepOnSqlite(handle, n, &error);
        db.close();
    }
    if (!ok || !work.moveTo(dest_, &error))
        return static_cast<std::int16_t>(fail(error));
    return 0;
}

QString CDBUpdater::EmptyValuesToNull(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("''"), QStringLiteral("NULL"));
    out.replace(QStringLiteral(",,"), QStringLiteral(",NULL,"));
    return out;
}

bool CDBUpdater::CompactDatabase(const QString& source, const QString& target, QString* error)
{
    QString message;
    WorkFile work;
    const bool ok = work.create(target, accessOf(target, source), &message) &&
                    copyDatabase(source, work.path(), &message) && work.moveTo(target, &message);
    if (!ok && error)
        *error = message;
    return ok;
}

bool CDBUpdater::createDatabase(const QString& file, int version, QString* error)
{
    if (version < 0 || version > kLastVersion) {
        if (error)
            *error = QStringLiteral("the schema versions are 0 to %1").arg(kLastVersion);
        return false;
    }
    return brennix::SharedDatabase::createWith(
        file,
        [version](QSqlDatabase& db, QString* message) {
            bool ok = runStatementsOnSqlite(db, baseCreationStatements(), message);
            for (int n = 1; ok && n <= version; ++n)
                ok = runStepOnSqlite(db, n, message);
            return ok;
        },
        error);
}

} // namespace mrv::ulvestad
