/*
 * Appends stamped lines to one file per day, opened when a write needs it. WriteLog calls OpenLog
 * when the clock's day differs from openDate_ or file_ is closed, and renames a file that the line
 * would push past limit_. A line that finds no file to go to is dropped without a report, and the
 * next write tries the opening again.
 */
#include "SmsLog.h"

#include "app/ServiceLogLine.h"
#include "files/SiteFile.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LogFiles.h"
#include "mrv/platform/SiteFiles.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace mrv::messaging {

SmsLog::SmsLog(QString prefix)
    : prefix_(std::move(prefix))
    , limit_(mrv::platform::kLogFileBytes)
    , clock_([] { return QDateTime::currentDateTime(); })
{
}

std::int16_t SmsLog::OpenLog()
{
    CloseLog();
    openDate_ = clock_().date();
    QDir dir(QString::fromStdString(mrv::platform::InstallationFolder::logDir().string()));
    if (!mrv::platform::makeSiteFolders(QFile::encodeName(dir.path()).constData(), nullptr,
                                        mrv::platform::kSharedFolderMode))
        return -1;
    purgeOldFiles(dir);
    file_.setFileName(dir.filePath(prefix_ + openDate_.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log")));
    // The site's mode, as every other log (the lines name phone numbers).
    if (!mrv::brennix::OpenSiteFile(file_, QIODevice::WriteOnly | QIODevice::Append, mrv::brennix::kServiceFile))
        return -1;
    bound();
    return 0;
}

void SmsLog::purgeOldFiles(const QDir& dir) const
{
    if (keepDays_ < 0)
        return;
    // With keepDays_ 7 on the 15th, oldest is the 8th: the file of the 8th stays and that of the
    // 7th goes.
    const QDate oldest = openDate_.addDays(-keepDays_);
    const QStringList names = dir.entryList({prefix_ + QStringLiteral("????????.log"), prefix_ + QStringLiteral("????????.log.1")},
                                            QDir::Files);
    for (const QString& name : names) {
        // The patterns let through any eight characters, so a name without a real date in that
        // place is left alone.
        const QDate date = QDate::fromString(name.mid(prefix_.size(), 8), QStringLiteral("yyyyMMdd"));
        if (date.isValid() && date < oldest)
            QFile::remove(dir.filePath(name)); // a file that stays is tried again at the next opening
    }
}

void SmsLog::bound() const
{
    // The oldest days go beyond the bound on the logs' total size.
    const QFileInfo current(file_.fileName());
    mrv::platform::boundLogFiles(
        QFile::encodeName(current.path()).toStdString(),
        [this](const std::string& file) {
            const QString n = QString::fromStdString(file);
            return n.startsWith(prefix_) && (n.endsWith(QStringLiteral(".log")) || n.endsWith(QStringLiteral(".log.1"))) &&
                   QDate::fromString(n.mid(prefix_.size(), 8), QStringLiteral("yyyyMMdd")).isValid();
        },
        QFile::encodeName(current.fileName()).toStdString(), limit_);
}

void SmsLog::CloseLog()
{
    if (file_.isOpen())
        file_.close();
}

// For a and b with a TAB between them, number 0 gives "a b " with the trailing blank, and number 5
// gives "ERROR a".
QString SmsLog::lineText(std::int32_t number, const QString& text)
{
    if (text.isEmpty())
        return number != 0 ? QStringLiteral("ERROR ") : QString();
    const QStringList parts = text.split(QLatin1Char('\t'));
    if (number != 0)
        return QStringLiteral("ERROR ") + parts.front();
    QString line;
    for (const QString& part : parts)
        line += part + QLatin1Char(' ');
    return line;
}

void SmsLog::WriteLog(std::int32_t number, const QString& text, std::uint8_t error)
{
    const QDateTime now = clock_();
    const QByteArray line = mrv::brennix::ServiceLogLine(now, lineText(number, text), error != 0);
    if (now.date() != openDate_ || !file_.isOpen())
        OpenLog();
    if (!file_.isOpen())
        return;
    // With a limit of 100, a file of 90 bytes and a line of 20, the file is renamed; reaching
    // exactly 100 is allowed. A line longer than the limit still goes into an empty file.
    if (file_.size() + line.size() > limit_ && file_.size() > 0) {
        const QString name = file_.fileName();
        file_.close();
        // QFile::rename does not replace an existing file, so the older part must go first.
        QFile::remove(name + QStringLiteral(".1"));
        QFile::rename(name, name + QStringLiteral(".1"));
        if (!mrv::brennix::OpenSiteFile(file_, QIODevice::WriteOnly | QIODevice::Append, mrv::brennix::kServiceFile))
            return;
        bound();
    }
    file_.write(line);
    // Without the flush the line could stay in QFile's buffer and be lost in a crash.
    file_.flush();
}

void SmsLog::LogError(std::int32_t number, const QString& text)
{
    // WriteLog would turn an empty text with a number into a bare "ERROR " line, so blank texts
    // stop here.
    if (!text.trimmed().isEmpty())
        WriteLog(number, text, 1);
}

} // namespace mrv::messaging
