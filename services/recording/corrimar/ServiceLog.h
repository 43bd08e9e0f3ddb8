#pragma once
// The service's daily log: "log/<yyyymmdd>.log" in the installation folder,
// one ANSI line "yyyy/mm/dd hh:mm:ss<TAB>[0x01]text<CR><LF>" per message, and
// a 150-byte copy of each line whose tag is not "-1" on the mailslot
// "CorrimarCtr" for the service-state probe. The text of a line is the
// language text of its message number with %1, %2 ... replaced by the
// TAB-separated arguments; a number without text gives the arguments each
// followed by one blank. The first line of a new day opens the new day's file
// and deletes the logs and alarm logs dated more than 7 days back. A file
// that reaches its size limit is kept under "<yyyymmdd>-<n>.log" and a fresh
// one begins, so no line of the day is overwritten; the oldest of the files
// go once the logs hold more than platform::kLogFilesKept files' worth
// (boundLogFiles), so a flood of lines cannot fill the disk. Every text passes the
// redaction helper, so no secret reaches a file or the mailslot.
#include "mrv/platform/LogFiles.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>

namespace mrv::corrimar {

class ServiceLog {
public:
    using TextSource = std::function<QString(std::int32_t)>;
    using Clock = std::function<QDateTime()>;

    static constexpr qint64 kDefaultLimit = mrv::platform::kLogFileBytes;
    static constexpr int kRecordSize = 150;

    ServiceLog();
    ~ServiceLog();
    void setTextSource(TextSource source) { texts_ = std::move(source); }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Folder of the log files (default: the installation's log folder).
    void setFolder(const QString& folder) { folder_ = folder; }
    void setSizeLimit(qint64 bytes) { limit_ = bytes; }
    void setMailslot(const QString& name) { mailslot_ = name; }

    // Closes an open file, purges old files, opens today's: 0 or -1.
    std::int16_t OpenLog();
    void CloseLog();
    bool isOpen() const { return file_.isOpen(); }
    // One line; never fails towards its caller.
    void WriteLog(std::int32_t msgId, const QString& args, std::uint8_t flag, const QString& tag);
    // An error line (flag 1) unless the text is blank.
    void LogError(std::int32_t msgId, const QString& text, const QString& tag = {});

    // The composed message text of a number and its arguments.
    QString composeText(std::int32_t msgId, const QString& args) const;
    // The mailslot record of a line (150 bytes, zero-padded).
    QByteArray mailslotRecord(std::int32_t msgId, const QString& text, std::uint8_t flag, const QString& tag) const;
    QString currentFile() const { return file_.fileName(); }

private:
    QString folder() const;
    void purge(const QDate& today) const;
    bool rotate();
    // The oldest logs go beyond the bound on their total size.
    void bound() const;

    QFile file_;
    QDate logDate_;
    qint64 room_ = kDefaultLimit;
    qint64 limit_ = kDefaultLimit;
    QString folder_;
    QString mailslot_ = QStringLiteral("CorrimarCtr");
    TextSource texts_;
    Clock clock_;
};

} // namespace mrv::corrimar
