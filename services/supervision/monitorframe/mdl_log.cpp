/*
 * Turns one report into a line of the shared daily log, an item in the record files and a notice
 * to the supervision service, in that order and under the log's lock. Without the lock or the open
 * file none of them is made, and without a position for the item no notice is sent. Report returns
 * that position, or 0. The helpers above it shape the texts, chiefly by blanking characters that
 * serve as separators.
 */
#include "mdl_log.h"
#include "mrv/platform/SiteFiles.h"

#include "MonitorNotice.h"

#include "C_Supfile.h"

#include "mrv/platform/MailslotClient.h"
#include "mrv/platform/Redact.h"

#include <QDir>
#include <QStringList>

#include <exception>

namespace mrv::monitor {

QString MonitorProgramName(int monitor)
{
    // The place in the table is the monitor number, so the order must stay: 4 gives "Harnwick". A
    // number out of range gives an empty string.
    static const char* const names[kMonitorCount] = {"Alcombe", "Yarrowdel", "Ossland", "Prewitt", "Harnwick",
                                                     "Bellasis"};
    return monitor >= 0 && monitor < kMonitorCount ? QString::fromLatin1(names[monitor]) : QString();
}

// A blank follows each piece, the last one too: "a", tab, "b" gives "a b ", and an empty text
// gives a single blank.
QString JoinPieces(const QString& text)
{
    QString joined;
    for (const QString& piece : text.split(QLatin1Char('\t')))
        joined += piece + QLatin1Char(' ');
    return joined;
}

QString SummaryName(const QString& name)
{
    QString s = name;
    // One character replaces one, so "x#1$2" becomes "x 1 2" and the length stays the same.
    for (QChar c : {QLatin1Char('$'), QLatin1Char('@'), QLatin1Char('#')})
        s.replace(c, QLatin1Char(' '));
    return s;
}

MonitorLog::MonitorLog(QString programName, quint8 monitor)
    : program_(std::move(programName))
    , monitor_(monitor)
{
}

MonitorLog::~MonitorLog() = default;

int MonitorLog::InitializeLog()
{
    const QString folder = SupprocLog::folder();
    if (mrv::platform::makeSiteFolders(QFile::encodeName(folder).constData(), nullptr, mrv::platform::kSharedFolderMode))
        return 0;
    ReportNonBlank(QStringLiteral("InitializeLog Error 76: the log folder %1 cannot be created").arg(folder), kError,
                   QString(), 0, 1);
    CloseLog();
    return -1;
}

QString MonitorLog::BuildItem(const QString& itemText, quint8 severity, const QString& code, quint8 kind) const
{
    // The item goes to every supervision client and console: a login in a
    // text (an address, an error of a camera) is masked as in the log.
    QString text = QString::fromStdString(mrv::platform::redact(itemText.toStdString()));
    QString info = QString::fromStdString(mrv::platform::redact(code.toStdString()));
    // With "#" blanked in both texts the item has exactly four separators. Monitor 4, severity 2,
    // kind 4, text "Lost" and code "/d/$K1" give "4#2#4#Lost#/d/$K1".
    text.replace(QLatin1Char('#'), QLatin1Char(' '));
    info.replace(QLatin1Char('#'), QLatin1Char(' '));
    return QStringList{QString::number(monitor_), QString::number(severity), QString::number(kind), text, info}.join(
        QLatin1Char('#'));
}

int MonitorLog::LockLog() { return log_.lock() ? 0 : -1; }

void MonitorLog::UnlockLog() { log_.unlock(); }

int MonitorLog::OpenLog() { return log_.open() ? 0 : -1; }

void MonitorLog::CloseLog() { log_.close(); }

void MonitorLog::CloseNotice() { log_.release(); }

qint32 MonitorLog::Report(const QString& text, quint8 severity, const QString& code, quint8 kind, quint8 notice,
                          const QString& argText)
{
    if (suspended_)
        return 0;
    qint32 entry = 0;
    try {
        if (LockLog() == 0 && OpenLog() == 0) {
            const QString item = BuildItem(JoinPieces(text), severity, code, kind);
            // `argText` goes into the log line alone; the item was built without it.
            log_.writeLine(program_ + QStringLiteral(": ") + JoinPieces(text + argText));

            mrv::supervision::C_Supfile records;
            QString written;
            if (records.LockFile() == 0) {
                if (records.WriteFile(item) == 0)
                    written = records.SvcItm();
                records.UnLockFile();
            }
            const QStringList fields = written.split(QLatin1Char('#'));
            bool ok = false;
            // The position is the first of three fields. If nothing was written, the empty string
            // splits into one field, `ok` stays false and no notice goes out.
            const qint32 position = fields.size() == 3 ? fields[0].toInt(&ok) : 0;
            if (ok && position > 0) {
                entry = position;
                if (notice != 0) {
                    MonitorNotice n;
                    n.position = position;
                    n.severity = severity;
                    // Once a failure is counted, later items of the run carry the flag as well,
                    // even purely informative ones.
                    n.failed = failures_ > 0 || severity == kFailedCheck ? 1 : 0;
                    n.monitor = monitor_;
                    const QByteArray bytes = n.encode();
                    // No reader (the supervision service is not running):
                    // the item waits in the record files.
                    mrv::platform::MailslotClient(kNoticeMailslot).write(bytes.constData(), std::size_t(bytes.size()));
                }
            }
        }
    } catch (const std::exception&) {
        entry = 0;
    }
    // Reached after a failed lock or a caught exception too: close() does nothing without a
    // descriptor, and unlock() does not touch a mutex that is not held.
    CloseLog();
    UnlockLog();
    return entry;
}

qint32 MonitorLog::ReportNonBlank(const QString& text, quint8 severity, const QString& code, quint8 kind,
                                  quint8 notice, const QString& argText)
{
    // Tested on the raw text, because JoinPieces would add a blank even to an empty one.
    if (text.trimmed().isEmpty())
        return 0;
    return Report(text, severity, code, kind, notice, argText);
}

} // namespace mrv::monitor
