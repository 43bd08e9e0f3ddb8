#include "mrvuserlog/UserLogWriter.h"

#include "channel/RemoteChannel.h"
#include "database/DateValue.h"
#include "recording/TimeHelpers.h"
#include "util/LittleEndian.h"

#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/SiteFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mrv::userlog {
namespace {

// pread or pwrite of the whole block, resumed after a partial transfer.
template <typename Buffer, typename Io>
bool transferAll(int fd, Buffer* data, qsizetype size, off_t at, Io io)
{
    while (size > 0) {
        const ssize_t n = io(fd, data, static_cast<size_t>(size), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        at += n;
    }
    return true;
}

bool writeAll(int fd, const char* data, qsizetype size, off_t at) { return transferAll(fd, data, size, at, ::pwrite); }
bool readAll(int fd, char* data, qsizetype size, off_t at) { return transferAll(fd, data, size, at, ::pread); }

off_t fileSize(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

// Whether the descriptor holds the file under the name now.
bool stillNamed(int fd, const QByteArray& path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// The zeroed day index of a month of `days` days, where the file is shorter.
bool padIndex(int fd, int days)
{
    const off_t size = fileSize(fd);
    if (size < 0)
        return false;
    if (size >= 4 * days)
        return true;
    const QByteArray zeros(4 * days - size, '\0');
    return writeAll(fd, zeros.constData(), zeros.size(), size);
}

// Removes the month files (and their lock files) more than two months
// before `today`; one this user may not remove is skipped.
void pruneMonths(const QDate& today)
{
    const QDir folder(LogFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (name.size() != 6)
            continue;
        bool okYear = false, okMonth = false;
        const int year = name.left(4).toInt(&okYear);
        const int month = name.mid(4, 2).toInt(&okMonth);
        if (!okYear || !okMonth || month < 1 || month > 12 || !name.at(0).isDigit() || !name.at(4).isDigit())
            continue;
        if ((today.year() - year) * 12 + (today.month() - month) > 2 && QFile::remove(folder.filePath(name)))
            mrv::platform::removeUnheldLockFile(mrv::platform::NamedMutex(MutexName(name).toStdString()).lockFile());
    }
}

// Copies what `from` holds into `to`, a block at a time, up to the largest
// position the day index can name; the number of bytes, -1 on failure.
qint64 copyEntries(int from, int to)
{
    constexpr qint64 kMost = std::numeric_limits<std::int32_t>::max();
    const off_t size = fileSize(from);
    if (size < 0)
        return -1;
    const qint64 total = std::min<qint64>(size, kMost);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (qint64 at = 0; at < total;) {
        const qsizetype n = static_cast<qsizetype>(std::min<qint64>(block.size(), total - at));
        if (!readAll(from, block.data(), n, at) || !writeAll(to, block.constData(), n, at))
            return -1;
        at += n;
    }
    return total;
}

// One month's file and lock file made this user's (see
// PrepareUserLogMonths); empty, or what could not be made. Only the current
// month may hold entries already.
// Whether `path` is a regular file of this user's with one name (and at
// least `size` bytes).
bool ownFile(const char* path, off_t size = 0)
{
    struct stat st {};
    return ::lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
           st.st_size >= size;
}

QString prepareMonth(const QDate& month, bool current)
{
    namespace platform = mrv::platform;
    const QByteArray path = QFile::encodeName(MonthFilePath(month));
    platform::NamedMutex mutex(MutexName(MonthFileName(month)).toStdString());
    // Made already (the usual case, a month ahead): nothing to wait for.
    if (ownFile(path.constData(), 4 * month.daysInMonth()) && ownFile(mutex.lockFile().c_str()))
        return {};
    // A writer holds the mutex for one write; whoever keeps it longer is
    // no writer, and the names are made this user's all the same.
    const bool held = mutex.lock(std::chrono::milliseconds(kLockWaitMs));
    std::string why;
    QString fault;
    // A link, a pipe or an outsider's file is replaced at once; so is a
    // member's file of a month nobody writes yet.
    int fd = platform::openSiteFile(path.constData(), O_RDWR | O_CLOEXEC, platform::kSiteFileMode, &why,
                                    current ? platform::SiteFileOwners::Group : platform::SiteFileOwners::Suite, true);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid != ::geteuid()) {
        // A member's file of this month (a program began the month before
        // this user did): its entries go into a file of this user's that
        // takes the name; writers follow the name.
        platform::AtomicSiteFile part(path.constData());
        const qint64 size = part.fd() >= 0 ? copyEntries(fd, part.fd()) : -1;
        ::close(fd);
        fd = -1;
        if (size >= 0 && part.commit()) {
            std::fprintf(stderr, "%s was a file of %s; its %lld bytes were copied into a file of %s, which took its name\n",
                         path.constData(), platform::userName(st.st_uid).c_str(), static_cast<long long>(size),
                         platform::userName(::geteuid()).c_str());
            fd = platform::openSiteFile(path.constData(), O_RDWR | O_CLOEXEC, platform::kSiteFileMode, &why);
        } else {
            fault = QStringLiteral("cannot make %1 a file of this user's: %2")
                        .arg(QFile::decodeName(path),
                             QString::fromStdString(part.error().empty() ? std::strerror(errno) : part.error()));
        }
    }
    if (fd < 0 && fault.isEmpty())
        fault = why.empty() ? QStringLiteral("cannot open %1: %2").arg(QFile::decodeName(path),
                                                                      QString::fromLocal8Bit(std::strerror(errno)))
                            : QString::fromStdString(why);
    if (fd >= 0) {
        if (!padIndex(fd, month.daysInMonth()))
            fault = QStringLiteral("cannot write the day index of %1").arg(QFile::decodeName(path));
        ::close(fd);
    }
    // The lock file last, the mutex still held: whoever waits on another's
    // file under its name takes this user's once the mutex is let go.
    const std::filesystem::path lock = mutex.lockFile();
    if (!ownFile(lock.c_str())) {
        const int lockFd = platform::openSiteFile(lock, O_RDONLY | O_CLOEXEC, platform::kSiteFileMode, &why,
                                                  platform::SiteFileOwners::Suite, true);
        if (lockFd >= 0)
            ::close(lockFd);
        else if (fault.isEmpty())
            fault = QString::fromStdString(why.empty() ? "cannot make " + lock.string() : why);
    }
    if (held)
        mutex.unlock();
    return fault;
}

} // namespace

QStringList PrepareUserLogMonths(const QDate& today)
{
    if (!mrv::platform::makeSiteFolders(QFile::encodeName(LogFolder()).constData(), nullptr,
                                        mrv::platform::kSharedFolderMode))
        return {QStringLiteral("cannot create the log folder %1").arg(LogFolder())};
    pruneMonths(today);
    QStringList faults;
    const QDate first(today.year(), today.month(), 1);
    for (const QDate& month : {first, first.addMonths(1)})
        if (const QString fault = prepareMonth(month, month == first); !fault.isEmpty())
            faults << fault;
    return faults;
}

QString TimeText(const QDateTime& local)
{
    if (!local.isValid())
        return {};
    const QLocale locale;
    const QString date = locale.toString(local.date(), QLocale::ShortFormat);
    if (local.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + local.time().toString(QStringLiteral("HH:mm:ss"));
}

QString RecordingStartText(std::int64_t utcFileTime)
{
    if (utcFileTime <= 0)
        return {};
    const double utc = brennix::modTimeFuncs::FileTimeToDate(utcFileTime).date;
    return TimeText(brennix::fromDayNumber(brennix::modTimeZones::UTCToLocal(utc)));
}

QString RecordingEndText(std::int64_t utcFileTime)
{
    if (utcFileTime <= 0)
        return {};
    const double utc = brennix::modTimeFuncs::FileTimeToDateUp(utcFileTime);
    return TimeText(brennix::fromDayNumber(brennix::modTimeZones::UTCToLocal(utc)));
}

UserLogWriter::UserLogWriter(QString source)
    : source_(std::move(source))
{
}

UserLogWriter::~UserLogWriter() { CloseUserLog(); }

QDateTime UserLogWriter::now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

QByteArray UserLogWriter::storedText(const QString& text) const
{
    // Windows-1252 has one byte per character, so any cut is on a
    // character boundary.
    return mrv::brennix::toAnsi(source_ + QLatin1Char('\t') + user_ + QLatin1Char('\t') + text).left(kMaxTextBytes);
}

std::int16_t UserLogWriter::CreateUserLogMutex(const QString& monthFileName)
{
    CloseUserLogMutex();
    mutex_ = std::make_unique<mrv::platform::NamedMutex>(MutexName(monthFileName).toStdString());
    return 0;
}

void UserLogWriter::CloseUserLogMutex() { mutex_.reset(); }

std::int16_t UserLogWriter::LockUserLog()
{
    if (!mutex_)
        return -1;
    return mutex_->lock(std::chrono::milliseconds(kLockWaitMs)) ? 0 : -1;
}

std::int16_t UserLogWriter::UnlockUserLog()
{
    if (!mutex_)
        return -1;
    mutex_->unlock();
    return 0;
}

bool UserLogWriter::ensureIndex(int days) { return padIndex(fd_, days); }

bool UserLogWriter::followName()
{
    const QByteArray path = QFile::encodeName(MonthFilePath(QDate(year_, month_, 1)));
    if (stillNamed(fd_, path))
        return true;
    const int fd = mrv::platform::openSiteFile(path.constData(), O_RDWR | O_CLOEXEC, mrv::platform::kSiteFileMode,
                                               nullptr, mrv::platform::SiteFileOwners::Group);
    if (fd < 0)
        return false;
    ::close(fd_);
    fd_ = fd;
    return true;
}

std::int16_t UserLogWriter::OpenUserLog(QString* error)
{
    const QDate today = now().date();
    if (!mrv::platform::makeSiteFolders(QFile::encodeName(LogFolder()).constData(), nullptr,
                                        mrv::platform::kSharedFolderMode)) {
        if (error)
            *error = QStringLiteral("cannot create the log folder %1").arg(LogFolder());
        return -1;
    }
    if (prune_)
        pruneMonths(today);
    CloseUserLog();
    const QString name = MonthFileName(today);
    const QByteArray path = QFile::encodeName(MonthFilePath(today));
    // Every operator's programs write the month's file: a member's file is
    // used as long as only the group may write it, a link never.
    std::string why;
    fd_ = mrv::platform::openSiteFile(path.constData(), O_RDWR | O_CLOEXEC, mrv::platform::kSiteFileMode, &why,
                                      mrv::platform::SiteFileOwners::Group);
    if (fd_ < 0) {
        if (error)
            *error = why.empty() ? QStringLiteral("cannot open %1: %2").arg(QFile::decodeName(path),
                                                                            QString::fromLocal8Bit(std::strerror(errno)))
                                 : QString::fromStdString(why);
        return -1;
    }
    // Readable and writable by the suite's user and group whatever the
    // umask; only the owner may change the mode.
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0777) != 0660)
        mrv::platform::setSiteMode(fd_, mrv::platform::kSiteFileMode);
    month_ = today.month();
    year_ = today.year();
    CreateUserLogMutex(name);
    if (fileSize(fd_) == 0) {
        if (LockUserLog() != 0) {
            if (error)
                *error = mutex_->lastError().empty()
                             ? QStringLiteral("the lock %1 stayed held").arg(QString::fromStdString(mutex_->lockFile().string()))
                             : QString::fromStdString(mutex_->lastError());
            CloseUserLog();
            return -1;
        }
        const bool written = ensureIndex(today.daysInMonth());
        UnlockUserLog();
        if (!written) {
            if (error)
                *error = QStringLiteral("cannot write the day index of %1").arg(QFile::decodeName(path));
            CloseUserLog();
            return -1;
        }
    }
    return 0;
}

void UserLogWriter::CloseUserLog()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    month_ = 0;
    year_ = 0;
    CloseUserLogMutex();
}

bool UserLogWriter::append(std::int32_t storedId, const QByteArray& text, double time)
{
    if (fd_ < 0)
        return false;
    const QDateTime at = now();
    const QDate today = at.date();
    if (today.month() != month_ || today.year() != year_) {
        if (OpenUserLog() != 0)
            return false;
    }
    const QByteArray entry = encodeEntry(time == 0 ? mrv::brennix::toDayNumber(at) : time, storedId, text);
    if (LockUserLog() != 0)
        return false;
    // The file under the name now: the suite's user may have taken the
    // name over, with the entries written so far.
    bool ok = followName() && ensureIndex(today.daysInMonth());
    const off_t size = ok ? fileSize(fd_) : -1;
    ok = size >= 0;
    const off_t slotAt = 4 * (today.day() - 1);
    char slot[4] = {};
    if (ok)
        ok = readAll(fd_, slot, 4, slotAt);
    if (ok && mrv::brennix::le::get<std::int32_t>(QByteArray::fromRawData(slot, 4), 0) == 0) {
        const QByteArray position = mrv::brennix::le::bytes<std::int32_t>(static_cast<std::int32_t>(size + 1));
        ok = writeAll(fd_, position.constData(), 4, slotAt);
    }
    if (ok)
        ok = writeAll(fd_, entry.constData(), entry.size(), size);
    UnlockUserLog();
    return ok;
}

void UserLogWriter::WriteUserLog(std::int32_t id, const QString& text, double time)
{
    if (!enabled_)
        return;
    append(-id, storedText(text), time);
}

bool UserLogWriter::WriteRawEntry(std::int32_t storedId, const QByteArray& text, double time)
{
    return append(storedId, text.left(kMaxTextBytes), time);
}

namespace gbl_funcs {

UserLogWriter& UserLog()
{
    static UserLogWriter writer;
    return writer;
}

std::int16_t OpenUserLog(QString* error) { return UserLog().OpenUserLog(error); }
void WriteUserLog(std::int32_t id, const QString& text, double time) { UserLog().WriteUserLog(id, text, time); }
void CloseUserLog() { UserLog().CloseUserLog(); }
int DaysInMonth(int year, int month) { return mrv::userlog::DaysInMonth(year, month); }

} // namespace gbl_funcs

} // namespace mrv::userlog
