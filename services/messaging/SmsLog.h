#pragma once
// A daily log of the messaging services: "log/<prefix><yyyymmdd>.log" in the
// installation folder, lines "yyyy/mm/dd hh:mm:ss<TAB>text<CR><LF>" in ANSI
// bytes. A number other than 0 makes the text "ERROR " and the part before
// its first TAB; number 0 gives every TAB-separated part followed by one
// blank. Error lines begin with the byte 0x01. A file that would pass its size
// limit is renamed to "<name>.1" (replacing an older one) and a new file is
// started, so the newest lines never overwrite older ones in place. Every
// text passes the redaction helper and has its control characters escaped.
#include <QDate>
#include <QDateTime>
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

    std::int16_t OpenLog();
    void CloseLog();
    void WriteLog(std::int32_t number, const QString& text, std::uint8_t error);
    void LogError(std::int32_t number, const QString& text);

    QString currentFile() const { return file_.fileName(); }
    static QString lineText(std::int32_t number, const QString& text);

private:
    QString prefix_;
    QFile file_;
    QDate openDate_;
    qint64 limit_;
    Clock clock_;
};

} // namespace mrv::messaging
