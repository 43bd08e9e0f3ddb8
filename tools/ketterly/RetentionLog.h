#pragma once
// The retention tool's log: "log/ketterly<yyyymmdd>.log" in the installation
// folder, one ANSI line "yyyy/mm/dd hh:mm:ss<TAB>text<CR><LF>" per message,
// error lines marked by a leading 0x01 byte as in the services' logs. Every
// text passes the redaction helper, so no login reaches the file.
#include <QString>

namespace mrv::ketterly {

class RetentionLog {
public:
    // Folder of the log files (default: the installation's log folder).
    explicit RetentionLog(QString folder = {});
    void write(const QString& text, bool error = false) const;
    void error(const QString& text) const { write(text, true); }
    // Today's file.
    QString currentFile() const;

private:
    QString folder_;
};

} // namespace mrv::ketterly
