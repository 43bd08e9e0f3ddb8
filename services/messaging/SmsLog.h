#pragma once
// A daily log of the messaging services: "log/<prefix><yyyymmdd>.log" in the
// installation folder, lines "yyyy/mm/dd hh:mm:ss<TAB>text<CR><LF>" in ANSI
// bytes. A number other than 0 makes the text "ERROR " and the part before
// its first TAB; number 0 gives every TAB-separated part followed by one
// blank. Error lines begin with the byte 0x01. A file that would pass its size
// limit is renamed to "<name>.1" (replacing an older one) and a new file is
// started, so the newest lines never overwrite older ones in place. Every
// text passes the redaction helper and has its control characters escaped.
// With a number of days to keep, each opening deletes the files of this
// prefix (and their renamed ".1" parts) dated more than that many days
// before today.
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>

namespace mrv::messaging {

class SmsLog {
public:
    using Clock = std::function<QDateTime()>;

    explicit SmsLog(QString prefix);
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Bytes a file may hold (2147483647 by default).
    void setLimit(qint64 limit) { limit_ = limit; }
    // Days of files kept when the log opens; below 0 (the default) keeps all.
    void setKeepDays(int days) { keepDays_ = days; }

    std::int16_t OpenLog();
    void CloseLog();
    void WriteLog(std::int32_t number, const QString& text, std::uint8_t error);
    void LogError(std::int32_t number, const QString& text);

    QString currentFile() const { return file_.fileName(); }
    static QString lineText(std::int32_t number, const QString& text);

private:
    void purgeOldFiles(const QDir& dir) const;
    // Removes the oldest of the logs beyond their bound (boundLogFiles).
    void bound() const;

    QString prefix_;
    QFile file_;
    QDate openDate_;
    qint64 limit_;
    int keepDays_ = -1;
    Clock clock_;
};

} // namespace mrv::messaging
