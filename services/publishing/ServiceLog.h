#pragma once
// The service's daily log: "log/pub<yyyymmdd>.log" in the installation
// folder, lines "yyyy/mm/dd hh:mm:ss<TAB>text<CR><LF>" in ANSI bytes. The
// text of a line is the language text of a message number with %1, %2 ...
// replaced by the TAB-separated arguments; a number without a text gives
// each argument followed by one blank. Error lines begin with the byte 0x01.
// Files older than 7 days go when a log is opened (other files of the folder
// stay). Every text passes the redaction helper and has its control
// characters escaped, so no secret reaches the file and no text writes a line
// of its own.
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>

namespace mrv::lindqvar {

class ServiceLog {
public:
    // Message texts by number ("" when a number has none); the clock gives
    // the current time of the configured time zone.
    using TextSource = std::function<QString(std::int32_t)>;
    using Clock = std::function<QDateTime()>;

    ServiceLog();
    void setTextSource(TextSource source) { texts_ = std::move(source); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Closes an open file, deletes old files, opens today's: 0 or -1.
    std::int16_t OpenLog();
    void CloseLog();
    void WriteLog(std::int32_t message, const QString& text, std::uint8_t error);
    // WriteLog(message, text, 1) unless the text is blank.
    void LogError(std::int32_t message, const QString& text);

    // The text of a line (without time stamp and line end).
    QString lineText(std::int32_t message, const QString& arguments) const;
    QString currentFile() const { return file_.fileName(); }

private:
    QFile file_;
    QDate openDate_;
    qint64 roomLeft_ = 0;
    TextSource texts_;
    Clock clock_;
};

} // namespace mrv::lindqvar
