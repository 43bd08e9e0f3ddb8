#pragma once
// The retention tool's daily log: "log/Ketterly<yyyymmdd>.log" in the
// installation folder, the day taken in the configured time zone when the
// log is opened (a run that passes midnight stays in its first file). One
// ANSI line per message: "yyyy/mm/dd hh:mm:ss", TAB, "! " on an error line,
// the text with each TAB-separated part followed by one blank, CR LF. Every
// text passes the redaction helper, so no login reaches the file.
//
// Lines are appended at the file's end as it is at that moment, so two runs
// writing into one day's file never overwrite each other. A file that would
// pass its size limit is moved aside to "<name>.old" (replacing an earlier
// one) and started anew. Opening deletes the tool's files of days 8 or more
// days back; names whose date part is not eight digits are left alone.
#include <QDate>
#include <QString>

#include <cstdint>

namespace mrv::ketterly {

class RetentionLog {
public:
    // Folder of the log files (default: the installation's log folder) and
    // the size a file may reach.
    explicit RetentionLog(QString folder = {}, std::int64_t limit = 2147483647);
    ~RetentionLog();
    RetentionLog(const RetentionLog&) = delete;
    RetentionLog& operator=(const RetentionLog&) = delete;

    // Opens the day's file; 0, or -1 when the folder or file cannot be made.
    int OpenLog();
    // Writes one line; any failure is swallowed (the line is lost).
    void WriteLog(const QString& text, bool error = false);
    // An error line, unless the text is blank.
    void LogError(const QString& text);

    // The file opened (empty before OpenLog).
    QString currentFile() const { return file_; }
    // The line WriteLog writes for `text` at `stamp` (wall-clock time).
    static QByteArray FormatLine(const QString& text, bool error, const QDateTime& stamp);
    // Today for the purge and the file name (tests move it).
    void setToday(QDate today) { today_ = today; }

private:
    QString folder_;
    std::int64_t limit_;
    QString file_;
    int fd_ = -1;
    QDate today_;
};

} // namespace mrv::ketterly
