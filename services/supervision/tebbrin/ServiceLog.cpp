/*
 * Builds the service's log lines, writes them to the daily file and deletes old day files. One
 * LogState, made at first use, holds the SupprocLog and the day-change handler for the functions
 * here. WriteLog goes through lock, day-change handler, open, write, close and unlock for each
 * line, so the lock is held for one line at a time. CheckLogDeletion works on the folder itself
 * and reports through the same log.
 */
#include "ServiceLog.h"
#include "mrv/platform/SiteFiles.h"

#include "ServiceClock.h"
#include "SupprocLog.h"

#include "mrv/platform/InstallationFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <filesystem>
#include <memory>

namespace mrv::tebbrin {

namespace {

struct LogState {
    mrv::monitor::SupprocLog log;
    std::function<void()> dayChanged;
    // Set before the first line can be written, so the log's day follows ServiceNow and thus a
    // clock file as well.
    LogState() { log.setClock(&ServiceNow); }
};

LogState& state()
{
    static LogState s;
    return s;
}

} // namespace

namespace mdl_Log {

QString LineText(int messageNumber, const QString& arguments, quint8 errorFlag)
{
    const QStringList parts = arguments.split(QLatin1Char('\t'));
    QString text;
    if (messageNumber == kErrorMessage) {
        text = QStringLiteral("ERROR %1");
        // Every marker, highest first so that %1 does not eat into %10.
        for (int k = int(parts.size()); k >= 1; --k)
            text.replace(QLatin1Char('%') + QString::number(k), parts[k - 1]);
    } else {
        for (const QString& p : parts)
            text += p + QLatin1Char(' ');
    }
    if (errorFlag)
        text.prepend(QChar(mrv::monitor::SupprocLog::kErrorMark));
    return text;
}

void WriteLog(int messageNumber, const QString& arguments, quint8 errorFlag)
{
    LogState& s = state();
    bool dayChanged = false;
    if (!s.log.lock(&dayChanged))
        return;
    // The handler runs under the lock and before the line is written; a line dropped for lack of
    // the lock does not call it.
    if (dayChanged && s.dayChanged)
        s.dayChanged();
    // A file that does not open loses the line, but the lock is still given back below.
    if (s.log.open()) {
        s.log.writeLine(LineText(messageNumber, arguments, errorFlag));
        s.log.close();
    }
    s.log.unlock();
}

void LogError(int messageNumber, const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    WriteLog(messageNumber, text, 1);
}

void setDayChangeHandler(std::function<void()> handler) { state().dayChanged = std::move(handler); }

int PrepareLogFolder()
{
    if (!mrv::platform::makeSiteFolders(mrv::platform::InstallationFolder::logDir(), nullptr,
                                        mrv::platform::kSharedFolderMode)) {
        state().log.close();
        return -1;
    }
    return 0;
}

void CloseLog()
{
    state().log.close();
    state().log.release();
}

void setLimit(qint64 bytes) { state().log.setLimit(bytes); }

} // namespace mdl_Log

QStringList CheckLogDeletion(int keepDays, const QDateTime& now)
{
    // The record files of a day and the day's log (with the part moved aside
    // at 2 GiB); every other file of the folder is somebody else's.
    static const QRegularExpression dayFile(
        QStringLiteral("^(?:(\\d{8})\\.(?:sph|sup)|supproc(\\d{8})\\.log(?:\\.1)?)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QDir dir(QString::fromStdString(mrv::platform::InstallationFolder::logDir().string()));
    QStringList doomed;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const auto m = dayFile.match(name);
        if (!m.hasMatch())
            continue;
        // Just one of the two groups is filled: the first for .sph and .sup files, the second for
        // supproc logs.
        const QString digits = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        const QDate day = QDate::fromString(digits, QStringLiteral("yyyyMMdd"));
        if (!day.isValid())
            continue;
        // With keepDays 30 a file dated 30 days back stays and one dated 31 days back goes; a
        // future date gives a negative difference and stays.
        if (day.daysTo(now.date()) > keepDays)
            doomed << name;
    }
    for (const QString& name : doomed) {
        QFile::remove(dir.filePath(name));
        mdl_Log::Info(QStringLiteral("Log Deletion: ") + name);
    }
    mdl_Log::Info(QStringLiteral("CheckLogDeletion"));
    return doomed;
}

} // namespace mrv::tebbrin
