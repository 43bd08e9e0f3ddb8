/*
 * Appends lines to a daily file that several processes share. The order of calls is lock, open,
 * writeLine, close, unlock. lock() picks the day's file, and the later steps keep to that name
 * even if midnight passes meanwhile. open() reads the file's size and writeLine counts on from it,
 * which is right only while the lock keeps other writers out. A full file is renamed and begun
 * afresh.
 */
#include "SupprocLog.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/LogText.h"
#include "mrv/platform/Text.h"
#include "mrv/platform/SiteFiles.h"

#include <QRegularExpression>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace mrv::monitor {

SupprocLog::SupprocLog() = default;

SupprocLog::~SupprocLog()
{
    close();
    release();
}

QDateTime SupprocLog::now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

QString SupprocLog::fileName(const QDate& day)
{
    return QStringLiteral("supproc") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

QString SupprocLog::folder()
{
    return QString::fromStdString(mrv::platform::InstallationFolder::logDir().string()) + QLatin1Char('/');
}

QString SupprocLog::currentPath() const { return folder() + name_; }

void SupprocLog::bound() const
{
    // The oldest days go beyond the bound on the logs' total size.
    mrv::platform::boundLogFiles(
        QFile::encodeName(folder()).toStdString(),
        [](const std::string& name) {
            // Matches a day's file and its ".1" copy, so other logs in the folder are not counted
            // as this one's.
            static const QRegularExpression mine(QStringLiteral("^supproc\\d{8}\\.log(\\.1)?$"));
            return mine.match(QString::fromStdString(name)).hasMatch();
        },
        QFile::encodeName(name_).toStdString(), limit_);
}

bool SupprocLog::lock(bool* dayChanged)
{
    const QString name = fileName(now().date());
    // Without a mutex, at the first call or after release(), the day counts as changed even if the
    // name is the same.
    const bool changed = name != name_ || !mutex_;
    if (dayChanged)
        *dayChanged = changed;
    if (changed) {
        // The old day's mutex must be unlocked before mutex_ is replaced below, as unlock() acts
        // on whatever mutex_ holds.
        if (locked_)
            unlock();
        name_ = name;
        mutex_ = std::make_unique<mrv::platform::NamedMutex>((name + QStringLiteral("Mutex")).toStdString());
    }
    // A repeated call while locked returns at once; locks are not counted, so a single unlock()
    // ends it.
    if (locked_)
        return true;
    locked_ = mutex_->lock(std::chrono::milliseconds(kLockWaitMs));
    if (locked_ && changed)
        bound();
    return locked_;
}

void SupprocLog::unlock()
{
    if (locked_ && mutex_)
        mutex_->unlock();
    locked_ = false;
}

void SupprocLog::release()
{
    unlock();
    mutex_.reset();
}

bool SupprocLog::open()
{
    close();
    if (name_.isEmpty())
        name_ = fileName(now().date());
    const QByteArray path = QFile::encodeName(currentPath());
    // The services' own log: a name a member planted for the day is
    // replaced (the reason goes to the service's standard error).
    fd_ = mrv::platform::openSiteFile(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC, mrv::platform::kSiteFileMode,
                                      nullptr, mrv::platform::SiteFileOwners::Suite, true);
    if (fd_ < 0)
        return false;
    struct stat st{};
    size_ = ::fstat(fd_, &st) == 0 ? st.st_size : 0;
    return true;
}

void SupprocLog::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

QByteArray SupprocLog::lineBytes(const QDateTime& when, const QString& text)
{
    // An error line's mark (byte 1 before its text) is the log's own; what
    // follows it may come from outside.
    const bool marked = text.startsWith(QChar(kErrorMark));
    QString flat = text.mid(marked ? 1 : 0);
    // Each break character becomes its own blank: "a", CR, LF, "b" turns into "a" and "b" with two
    // blanks between.
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const std::string safe = mrv::platform::logText(flat.toStdString(), kMaxLineText);
    QByteArray line = when.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")).toLatin1();
    line += '\t';
    if (marked)
        line += char(kErrorMark);
    // The length limit was applied to the UTF-8 text, before this conversion; time stamp, mark and
    // line end come on top of it.
    line += QByteArray::fromStdString(mrv::platform::utf8ToCp1252(safe));
    line += "\r\n";
    return line;
}

bool SupprocLog::writeLine(const QString& text)
{
    if (fd_ < 0)
        return false;
    const QByteArray line = lineBytes(now(), text);
    // With a limit of 100 and 90 bytes in the file, a line of 10 still fits and one of 11 starts a
    // new file.
    if (size_ + line.size() > limit_) {
        // Keep the full file whole under ".1" and begin again.
        const QByteArray path = QFile::encodeName(currentPath());
        // An open descriptor follows a renamed file, so without close and reopen the line would
        // land in the ".1" copy. If the rename or the reopening fails, the line is not written and
        // the log stays closed.
        close();
        if (std::rename(path.constData(), (path + ".1").constData()) != 0 || !open())
            return false;
        bound();
    }
    const char* p = line.constData();
    qint64 left = line.size();
    while (left > 0) {
        // write may take fewer bytes than asked; the loop goes on from there, and repeats a call
        // that a signal interrupted.
        const ssize_t n = ::write(fd_, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    size_ += line.size();
    return true;
}

} // namespace mrv::monitor
