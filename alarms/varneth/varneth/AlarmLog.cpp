/*
 * Finds, writes and reads the 16-byte acknowledgement area in a day's alarm log. Writer and reader
 * share one position rule: 110 plus a multiple of kAlmRecord, counted from 1, so the file offset
 * is one less. The writer fills the area with the time and the user's name, and the reader takes
 * any non-zero byte in it as attended.
 */
#include "varneth/AlarmLog.h"

#include "varneth/AlarmMessage.h"

#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mrv::varneth {
namespace {
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}
} // namespace

// The day comes from the alarm's own time, so an alarm attended after midnight is still looked up
// in the log of the day it was raised.
QString AlarmLogFile(const QString& logDir, double alarmTime)
{
    return logDir + QLatin1Char('/') + FromOleDate(alarmTime).date().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".alm");
}

bool WriteAcknowledgementAt(const QString& file, std::int32_t position, const QDateTime& when, const QString& user,
                            QString* error)
{
    if (position < 0)
        return true;
    // Only the acknowledgement area of a record the service has written.
    if (position < 110 || (position - 110) % kAlmRecord != 0) {
        setError(error, QStringLiteral("position %1 is not the acknowledgement of a record").arg(position));
        return false;
    }
    const QByteArray path = QFile::encodeName(file);
    // Only a record file the service made: never through a link, nor into
    // a file another member put under the day's name.
    std::string why;
    const int fd = mrv::platform::openExistingSiteFile(path.constData(), O_WRONLY | O_CLOEXEC,
                                                       mrv::platform::kSiteFileMode, &why);
    if (fd < 0) {
        setError(error, why.empty() ? QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)))
                                    : QString::fromStdString(why));
        return false;
    }
    struct stat st{};
    // The area's last byte must already exist, or the write would lengthen the file. Position 235
    // needs 235 + 15 = 250 bytes, exactly two records.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<long long>(position) + 15 > st.st_size) {
        ::close(fd);
        setError(error, QStringLiteral("%1 has no record at position %2").arg(file).arg(position));
        return false;
    }
    // Eight bytes of date, then up to eight of the name in code page 1252; a longer name is cut, a
    // shorter one stays padded with zeros.
    char bytes[16] = {};
    const double ole = ToOleDate(when);
    std::memcpy(bytes, &ole, sizeof ole);
    const std::string name = mrv::platform::utf8ToCp1252(user.toStdString());
    std::memcpy(bytes + 8, name.data(), std::min<std::size_t>(8, name.size()));
    const ssize_t n = ::pwrite(fd, bytes, sizeof bytes, static_cast<off_t>(position) - 1);
    // Saved at once, because close may overwrite errno. A short write sets no errno and is
    // reported as EIO.
    const int err = errno;
    const bool closed = ::close(fd) == 0;
    if (n != static_cast<ssize_t>(sizeof bytes) || !closed) {
        setError(error, QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(n < 0 ? err : EIO))));
        return false;
    }
    return true;
}

std::optional<bool> ReadAcknowledged(const QString& file, std::int32_t position)
{
    // Unlike the writer, which accepts a negative position as nothing to do, this gives no answer
    // for it.
    if (position < 110 || (position - 110) % kAlmRecord != 0)
        return std::nullopt;
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    char bytes[16] = {};
    const ssize_t n = ::pread(fd, bytes, sizeof bytes, static_cast<off_t>(position) - 1);
    ::close(fd);
    // Fewer bytes mean the file ends before the area does, so there is no whole record to judge.
    if (n != static_cast<ssize_t>(sizeof bytes))
        return std::nullopt;
    return std::any_of(std::begin(bytes), std::end(bytes), [](char c) { return c != 0; });
}

} // namespace mrv::varneth
