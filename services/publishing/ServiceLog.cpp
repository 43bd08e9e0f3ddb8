/*
 * Keeps one log file per day and writes each line through to it at once. WriteLog() opens the file
 * itself when none is open or the clock's date has moved on, and OpenLog() also clears out old
 * days. roomLeft_ tracks the bytes left before writing starts over at the top of the file, so a
 * busy day overwrites its oldest lines.
 */
#include "ServiceLog.h"

#include "app/ServiceLogLine.h"
#include "files/SiteFile.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LogFiles.h"
#include "mrv/platform/SiteFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

namespace mrv::lindqvar {
namespace {

constexpr qint64 kRoom = mrv::platform::kLogFileBytes;

QString logDir() { return QString::fromStdString(mrv::platform::InstallationFolder::logDir().string()); }

} // namespace

ServiceLog::ServiceLog()
    : texts_([](std::int32_t) { return QString(); })
    , clock_([] { return QDateTime::currentDateTime(); })
{
}

std::int16_t ServiceLog::OpenLog()
{
    // QFile takes a new name only while it is closed.
    CloseLog();
    const QDate today = clock_().date();
    openDate_ = today;
    QDir dir(logDir());
    if (!mrv::platform::makeSiteFolders(QFile::encodeName(dir.path()).constData(), nullptr,
                                        mrv::platform::kSharedFolderMode))
        return -1;
    static const QRegularExpression pattern(QStringLiteral("^pub(\\d{8})\\.log$"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const QString& name : dir.entryList({QStringLiteral("pub????????.log")}, QDir::Files)) {
        const auto match = pattern.match(name);
        // Eight digits need not be a date: 20230230 matches the pattern but gives an invalid
        // QDate.
        const QDate date = match.hasMatch() ? QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd")) : QDate();
        if (!date.isValid())
            continue; // not one of ours: it stays, and the log opens all the same
        // On the 20th the file of the 13th is 7 days old and stays, and that of the 12th goes. A
        // later date gives a negative count and stays too.
        if (date.daysTo(today) > 7)
            dir.remove(name);
    }
    file_.setFileName(dir.filePath(QStringLiteral("pub%1.log").arg(today.toString(QStringLiteral("yyyyMMdd")))));
    // Created when missing, with the site's mode as every other log; never
    // truncated.
    if (!mrv::brennix::OpenSiteFile(file_, QIODevice::ReadWrite, mrv::brennix::kServiceFile))
        return -1;
    file_.seek(file_.size());
    roomLeft_ = kRoom - file_.size();
    // The oldest days go beyond the bound on the logs' total size.
    mrv::platform::boundLogFiles(
        QFile::encodeName(dir.path()).toStdString(),
        [](const std::string& name) { return pattern.match(QString::fromStdString(name)).hasMatch(); },
        QFile::encodeName(QFileInfo(file_.fileName()).fileName()).toStdString(), kRoom);
    return 0;
}

void ServiceLog::CloseLog()
{
    if (file_.isOpen())
        file_.close();
}

QString ServiceLog::lineText(std::int32_t message, const QString& arguments) const
{
    // Message 0 is a line of its arguments alone: no text to look up.
    return mrv::brennix::ServiceMessageText(message != 0 ? texts_(message) : QString(), arguments);
}

void ServiceLog::WriteLog(std::int32_t message, const QString& text, std::uint8_t error)
{
    const QDateTime now = clock_();
    const QByteArray line = mrv::brennix::ServiceLogLine(now, lineText(message, text), error != 0);
    if (now.date() != openDate_ || !file_.isOpen())
        OpenLog();
    // Without a file the line is dropped, and the next call tries to open again.
    if (!file_.isOpen())
        return;
    roomLeft_ -= line.size();
    // With a room of 100 bytes and 30 left, a line of 40 goes to the top and leaves 60. The file
    // is not truncated, so older lines below stay until they are overwritten.
    if (roomLeft_ < 0) {
        roomLeft_ = kRoom - line.size();
        file_.seek(0);
    }
    file_.write(line);
    file_.flush();
}

void ServiceLog::LogError(std::int32_t message, const QString& text)
{
    if (!text.trimmed().isEmpty())
        WriteLog(message, text, 1);
}

} // namespace mrv::lindqvar
