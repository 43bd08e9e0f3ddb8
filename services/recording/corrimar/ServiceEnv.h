#pragma once
// What every part of the recording and event service takes from the service
// itself: the log, the configured time zone's clock, settings and the shared
// database connection. The service fills one of these at start-up and hands
// it to each part, so the parts can be built and tested on their own.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

namespace mrv::corrimar {

struct ServiceEnv {
    // One log line: message number, argument text (TAB-separated arguments),
    // error flag (0/1) and tag; "-1" keeps the line off the log mailslot.
    std::function<void(std::int32_t msgId, const QString& args, std::uint8_t flag, const QString& tag)> writeLog;
    // "Now" in the configured time zone, as a local date-time of that zone.
    std::function<QDateTime()> now;
    // Setting `name` of table prms, or `def` when the row is missing.
    std::function<QString(const QString& name, const QString& def)> getPrmDef;
    // Name of the open QSqlDatabase connection to the shared database.
    QString dbConnection;
    // Running in the foreground with -DEBUG: the extra debug lines are written.
    bool debugMode = false;

    void log(std::int32_t msgId, const QString& args, std::uint8_t flag = 0, const QString& tag = {}) const {
        if (writeLog) writeLog(msgId, args, flag, tag);
    }
    // A failure line (message 1049) naming the procedure and the error.
    void logError(const QString& text, const QString& tag = {}) const {
        if (!text.trimmed().isEmpty()) log(1049, text, 1, tag);
    }
    void debug(const QString& text) const {
        if (debugMode) log(0, text, 0, QStringLiteral("-1"));
    }
    QDateTime current() const { return now ? now() : QDateTime::currentDateTime(); }
    QString prm(const QString& name, const QString& def = {}) const { return getPrmDef ? getPrmDef(name, def) : def; }
};

} // namespace mrv::corrimar
