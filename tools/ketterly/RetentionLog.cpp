#include "RetentionLog.h"

#include "channel/RemoteChannel.h"
#include "database/DateValue.h"
#include "recording/TimeHelpers.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LogText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace mrv::ketterly {

namespace {

constexpr int kKeepDays = 7;

QDate zoneToday() { return brennix::fromDayNumber(brennix::modTimeZones::DateTZ()).date(); }

} // namespace

RetentionLog::RetentionLog(QString folder, std::int64_t limit)
    : folder_(folder.isEmpty() ? QString::fromStdString(platform::InstallationFolder::logDir().string())
                               : std::move(folder)),
      limit_(limit)
{
}

RetentionLog::~RetentionLog()
{
    if (fd_ >= 0)
        ::close(fd_);
}

namespace {

// Never through what a member of the group put under the day's name in the
// shared log folder: that is removed and the log made anew.
int openLogFile(const QString& file)
{
    return platform::openSiteFile(QFile::encodeName(file).toStdString(), O_WRONLY | O_APPEND | O_CLOEXEC, 0640,
                                  nullptr, platform::SiteFileOwners::Suite, true);
}

} // namespace

int RetentionLog::OpenLog()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    const QDate today = today_.isValid() ? today_ : zoneToday();
    if (!QDir().mkpath(folder_))
        return -1;
    static const QRegularExpression pattern(QStringLiteral("^Ketterly(\\d{8})\\.log(\\.old)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QDir dir(folder_);
    for (const QString& name : dir.entryList({QStringLiteral("Ketterly*.log*")}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch())
            continue; // not one of the tool's daily files
        const QString d = m.captured(1);
        // Digits that form no date (month 13) carry over as a date
        // calculation does.
        const QDate date = QDate(d.left(4).toInt(), 1, 1).addMonths(d.mid(4, 2).toInt() - 1).addDays(d.mid(6, 2).toInt() - 1);
        if (date.isValid() && date.daysTo(today) > kKeepDays)
            QFile::remove(dir.filePath(name));
    }
    file_ = dir.filePath(QStringLiteral("Ketterly") + today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
    fd_ = openLogFile(file_);
    return fd_ >= 0 ? 0 : -1;
}

QByteArray RetentionLog::FormatLine(const QString& text, bool error, const QDateTime& stamp)
{
    QByteArray line = stamp.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toLatin1();
    line.append('\t');
    if (error)
        line.append("! ");
    if (!text.isEmpty()) {
        for (const QString& part : text.split(QLatin1Char('\t'))) {
            line.append(brennix::toAnsi(QString::fromStdString(platform::logText(part.toStdString()))));
            line.append(' ');
        }
    }
    line.append("\r\n");
    return line;
}

void RetentionLog::WriteLog(const QString& text, bool error)
{
    if (fd_ < 0)
        return;
    const QByteArray line =
        FormatLine(text, error, brennix::fromDayNumber(brennix::modTimeZones::NowTZ()));
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_size + line.size() > limit_) {
        // Full: the file moves aside and a new one starts. Another run that
        // still writes into the old one goes on appending there.
        const QByteArray name = QFile::encodeName(file_);
        std::rename(name.constData(), (name + ".old").constData());
        const int fd = openLogFile(file_);
        if (fd < 0)
            return;
        ::close(fd_);
        fd_ = fd;
    }
    [[maybe_unused]] const ssize_t n = ::write(fd_, line.constData(), static_cast<size_t>(line.size()));
}

void RetentionLog::LogError(const QString& text)
{
    if (!text.trimmed().isEmpty())
        WriteLog(text, true);
}

} // namespace mrv::ketterly
