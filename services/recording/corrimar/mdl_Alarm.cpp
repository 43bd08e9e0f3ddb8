/*
 * Turns one pop-up alarm into a fixed 125-byte record in the day's log and a mailslot message that
 * says where that record lies. The public traces share one private method and differ in the name
 * table, the record text, the message size and the kind byte. That method opens the new day's log
 * when the date has changed, appends the record and only then builds the message, because the
 * position comes from the append. Failures are thrown as TraceError, caught in the same method,
 * logged and returned as -1.
 */
#include "mdl_Alarm.h"
#include "mrv/platform/SiteFiles.h"

#include <mrv/platform/FileTime.h>
#include <mrv/platform/InstallationFolder.h>
#include <mrv/platform/MailslotClient.h>
#include <mrv/platform/Text.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace mrv::corrimar {

namespace {

// The number is the errno value for a file failure, 1 for a database or mailslot failure and 52
// when no log is open.
struct TraceError {
    int number;
    QString description;
};

TraceError errnoError(int err)
{
    return {err, QString::fromLocal8Bit(std::strerror(err))};
}

// ANSI bytes of `text`, cut to `size` and padded with zeros.
QByteArray ansiField(const QString& text, int size)
{
    const std::string utf8 = text.toStdString();
    QByteArray bytes = QByteArray::fromStdString(platform::utf8ToCp1252(utf8));
    // The cut comes after the conversion, so it counts single-byte characters and splits none. A
    // text of `size` bytes or more leaves no closing zero.
    bytes.truncate(size);
    bytes.append(size - bytes.size(), '\0');
    return bytes;
}

// The type of `value` fixes the field's width: 4 bytes for an int32, 8 for a double. `out` must
// already hold at + sizeof(T) bytes, as nothing grows here.
template <typename T>
void putLE(QByteArray& out, int at, T value)
{
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T)); // the platform is little-endian, as the formats are
    std::memcpy(out.data() + at, raw, sizeof(T));
}

// A write may take only part of the data, so the loop goes on from what is done, and a call broken
// off by a signal is repeated. On false, errno still holds the reason for the caller.
bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

mdl_Alarm::mdl_Alarm(ServiceEnv env) : env_(std::move(env)) {}

mdl_Alarm::~mdl_Alarm()
{
    CloseAlarm();
}

QString mdl_Alarm::fileFor(const QDate& date)
{
    const auto path = platform::InstallationFolder::path("\\log\\") /
                      (date.toString(QStringLiteral("yyyyMMdd")).toStdString() + ".alm");
    return QString::fromStdString(path.string());
}

// The parts end at whole seconds, so two times within the same second give the same value.
double mdl_Alarm::oleDate(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    platform::DateTimeParts parts;
    parts.year = d.year();
    parts.month = d.month();
    parts.day = d.day();
    parts.hour = tm.hour();
    parts.minute = tm.minute();
    parts.second = tm.second();
    return platform::toOleDate(parts);
}

int mdl_Alarm::StartAlarm()
{
    CloseAlarm();
    try {
        const auto dir = platform::InstallationFolder::path("\\log");
        // The error_code form answers false on failure instead of throwing a filesystem exception,
        // which the catch below would not take.
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) {
            std::string why;
            if (!platform::makeSiteFolders(dir, &why))
                throw TraceError{errno, QString::fromStdString(why)};
        }
        const QDate today = env_.current().date();
        const QByteArray file = QFile::encodeName(fileFor(today));
        // Appends only; the alarm console opens the same file to write the
        // acknowledgement areas of records already written.
        // Made by the service alone (the consoles only write into records
        // it wrote): a name a member planted for the day is replaced.
        std::string why;
        const int fd = platform::openSiteFile(file.constData(), O_WRONLY | O_APPEND | O_CLOEXEC, platform::kSiteFileMode,
                                              &why, platform::SiteFileOwners::Suite, true);
        if (!why.empty())
            env_.logError(QStringLiteral("StartAlarm : ") + QString::fromStdString(why));
        if (fd < 0)
            throw errnoError(errno);
        // Both are set only once the open has succeeded. When the open at a change of day fails,
        // the old date stays, so the next trace tries again.
        fd_ = fd;
        date_ = today;
        return 0;
    } catch (const TraceError& e) {
        env_.logError(QStringLiteral("StartAlarm %1 : %2").arg(e.number).arg(e.description));
        return -1;
    }
}

void mdl_Alarm::CloseAlarm()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a second close do nothing, which StartAlarm and the destructor rely on. The date
    // stays: a later trace on the same day does not reopen the log but fails with number 52.
    fd_ = -1;
}

int mdl_Alarm::AlarmTrace(const AlarmTraceRecord& r)
{
    return trace(r, Kind::Camera);
}

int mdl_Alarm::AlarmTraceEx(const AlarmTraceRecord& r)
{
    return trace(r, Kind::Long);
}

int mdl_Alarm::AlarmTraceIO(const AlarmTraceRecord& r)
{
    return trace(r, Kind::IO);
}

int mdl_Alarm::trace(const AlarmTraceRecord& r, Kind kind)
{
    const QString prefix = kind == Kind::IO     ? QStringLiteral("AlarmTraceIO ")
                           : kind == Kind::Long ? QStringLiteral("AlarmTraceEx ")
                                                : QStringLiteral("AlarmTrace ");
    try {
        // The result is not looked at here: a failed open leaves fd_ at -1, which is caught before
        // the write.
        if (env_.current().date() != date_)
            StartAlarm();

        QString name;
        {
            // With false, Qt does not open a closed connection. A database failure ends the trace
            // before anything is written.
            QSqlQuery q(QSqlDatabase::database(env_.dbConnection, false));
            q.setForwardOnly(true);
            if (!q.prepare(kind == Kind::IO ? QStringLiteral("select nm from netzemb where cod = ?")
                                            : QStringLiteral("select nm from ref where cod = ?")))
                throw TraceError{1, q.lastError().text()};
            q.addBindValue(r.code);
            if (!q.exec())
                throw TraceError{1, q.lastError().text()};
            // The camera row of code -1 holds the defaults of new cameras
            // and has no name: it names no camera either.
            if (q.next() && !q.value(0).isNull())
                name = q.value(0).toString();
            else
                name = getText_ ? getText_(kNameNotFoundText) : QString();
        }

        QString recordText = r.text;
        if (kind == Kind::Long) {
            // The long pop-up's text is a small report; the record keeps the
            // third word of its second line (third line without a camera).
            // A text of another shape is still traced, with its start.
            const QStringList lines = r.text.split(QStringLiteral("\r\n"));
            // For camera 7 this is lines[1]; if that reads "A B C", the record keeps "C". Each
            // single space splits, so two spaces in a row make an empty word that counts too.
            const int line = r.code == -1 ? 2 : 1;
            const QStringList words = lines.size() > line ? lines[line].split(QLatin1Char(' ')) : QStringList();
            recordText = words.size() > 2 ? words[2] : r.text;
        }

        const double when = oleDate(env_.current());

        // Layout: name at 0, sensor at 50, text at 51, time at 101. Bytes 109 to 124 stay zero as
        // the acknowledgement area.
        QByteArray record(kRecordSize, '\0');
        record.replace(0, 50, ansiField(name, 50));
        record[50] = static_cast<char>(r.sensor);
        record.replace(51, 50, ansiField(recordText, 50));
        putLE(record, 101, when);
        if (fd_ < 0)
            throw TraceError{52, QStringLiteral("the alarm log is not open")};
        if (!writeAll(fd_, record))
            throw errnoError(errno);
        // An append leaves the descriptor's offset just behind the bytes written, so this is the
        // end of this record. The first record ends at 125 and gives position 125 - 16 + 1 = 110.
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        if (end < 0)
            throw errnoError(errno);
        // The acknowledgement area's offset, counted from 1.
        const auto position = static_cast<std::int32_t>(end - 16 + 1);

        const bool isLong = kind == Kind::Long;
        const int textSize = isLong ? 500 : 50;
        // The fields after the text move with its size: the position lies at 55 or 505, the kind
        // at 59 or 509, the time at 60 or 510 and the alarm id at 68 or 518.
        QByteArray msg(isLong ? kLongMessageSize : kShortMessageSize, '\0');
        putLE(msg, 0, r.code);
        msg[4] = static_cast<char>(r.sensor);
        // The message carries the whole alarm text up to its field size, even where the record
        // keeps one word of it.
        msg.replace(5, textSize, ansiField(r.text, textSize));
        const int after = 5 + textSize;
        putLE(msg, after, position);
        // I/O devices have their kind shifted by 2, so their kind 0 is sent as 2.
        msg[after + 4] = static_cast<char>(kind == Kind::IO ? static_cast<std::uint8_t>(r.kind + 2) : r.kind);
        putLE(msg, after + 5, when);
        msg.replace(after + 13, 20, ansiField(r.alarmId, 20));

        // The console runs as an operator.
        platform::MailslotClient slot{std::string_view(kMailslot), platform::MailslotReaders::Operators};
        std::string error;
        if (!slot.write(msg.constData(), static_cast<std::size_t>(msg.size()), &error)) {
            // Without the console there is no reader: the record is enough.
            const bool noReader = error.rfind("cannot open mailslot", 0) == 0 ||
                                  error.find("has no reader") != std::string::npos;
            // The record is already in the file at this point, so -1 does not mean that nothing
            // was written.
            if (!noReader)
                throw TraceError{1, QString::fromStdString(error)};
        }
        return 0;
    } catch (const TraceError& e) {
        env_.logError(prefix + QStringLiteral("%1 : %2").arg(e.number).arg(e.description));
        return -1;
    }
}

} // namespace mrv::corrimar
