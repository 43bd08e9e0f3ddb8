// CLDAP: trace messages, the daily offline log and its upload.
//
// A trace message travels to the trace server as a 32-bit little-endian
// length and the scrambled ANSI bytes of origin NUL server name NUL message;
// the server answers the same way, "1" when it accepted the message. One
// connection per message.
//
// An offline log record is one line: origin, TAB, the message's fields
// joined by TAB, CR LF. Line breaks and TABs inside a field become blanks,
// so that no field can add a field or a line of its own. Each day's file has
// a named mutex (file name + "Mutex") that every writer and the upload hold.
#include "login/CLDAP.h"

#include "channel/CSocket.h"
#include "channel/modCodec.h"
#include "files/SiteFile.h"
#include "login/LdapDirectory.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/NamedMutex.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtEndian>

namespace mrv::brennix {
namespace {

constexpr auto kLockWait = std::chrono::milliseconds(2000);
// Peer's text: the trace server knows an offline upload by these marks.
const QString kStartMark = QStringLiteral("Inicio de carga de fichero 'offline'");
// Peer's text: the end of that upload.
const QString kEndMark = QStringLiteral("Fin de carga de fichero 'offline'");

QString blanked(QString field)
{
    for (QChar& c : field)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return field;
}

} // namespace

QString CLDAP::todaysLogName()
{
    const QDate today = QDateTime::currentDateTime().toTimeZone(modTimeZones::ConfiguredZone()).date();
    return QStringLiteral("offline") + today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

QString CLDAP::logFolder() const { return offLinePath_ + QStringLiteral("/log"); }

std::int16_t CLDAP::LDAPTrace(const QString& p_msg)
{
    try {
        if (Remote()) {
            const std::int32_t sent = SendCommand(31, QLatin1String(offlineMode_ ? "1" : "0") + QChar(0) + p_msg);
            closeChannel();
            if (sent != 0)
                return -1;
            bool ok = false;
            const int result = replyText().trimmed().toInt(&ok);
            return ok && result >= 0 ? 0 : -1;
        }
        if (offlineMode_)
            return writeOfflineRecord(p_msg);
        QString message = p_msg;
        QString origin = urlFrom_;
        if (SendTrace(message, origin) == 0 && replyText() == QLatin1String("1")) {
            SendOfflineFile();
            return 0;
        }
        // Not accepted: the message waits in the offline log for the next
        // upload instead of being lost; the caller still learns it failed.
        writeOfflineRecord(p_msg);
        return -1;
    } catch (...) {
        return -1;
    }
}

std::int32_t CLDAP::SendTrace(QString& l_arg, QString& p_URLFrom)
{
    replyData_.clear();
    const ldap::DirectorySettings settings = ldap::DirectorySettings::read();
    if (settings.url.isEmpty() || !settings.url.contains(QLatin1Char(':')) || settings.traceUrl.isEmpty() ||
        !settings.traceUrl.contains(QLatin1Char(':')))
        return -1;
    const qsizetype colon = settings.traceUrl.indexOf(QLatin1Char(':'));
    bool portOk = false;
    const int port = settings.traceUrl.mid(colon + 1).trimmed().toInt(&portOk);
    if (!portOk)
        return -1;
    if (!traceSocket_)
        traceSocket_ = std::make_unique<CSocket>();
    traceSocket_->setRemoteHost(settings.traceUrl.left(colon));
    traceSocket_->setRemotePort(port);

    l_arg = p_URLFrom + QChar(0) + settings.serverName + QChar(0) + l_arg;
    const QByteArray payload = modCodec::Encode(toAnsi(l_arg));
    QByteArray request(4, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(payload.size()), request.data());
    request.append(payload);

    std::int32_t result = -1;
    if ((traceSocket_->state() == 1 || traceSocket_->Connect() == 0) && traceSocket_->sendBytes(request) >= 0 &&
        readTraceReply())
        result = 0;
    traceSocket_->SckClose();
    return result;
}

bool CLDAP::readTraceReply()
{
    QByteArray received;
    qint32 expected = -1;
    for (;;) {
        QByteArray chunk;
        if (traceSocket_->receive(chunk, CSocket::kDefaultMaxLen) <= 0)
            return false; // time-out, error, or the server went away
        received.append(chunk);
        if (expected < 0) {
            if (received.size() < 4)
                continue;
            expected = qFromLittleEndian<qint32>(received.constData());
            received.remove(0, 4);
            if (expected < 0)
                return false;
        }
        if (received.size() > expected)
            return false;
        if (received.size() == expected)
            break;
    }
    bool ok = false;
    replyData_ = modCodec::Decode(received, &ok);
    return ok;
}

std::int16_t CLDAP::writeOfflineRecord(const QString& message)
{
    if (offLinePath_.isEmpty())
        return -1; // no folder: never "/log" of the machine
    QStringList fields{blanked(urlFrom_)};
    for (const QString& field : message.split(QChar(0)))
        fields.append(blanked(field));
    const QByteArray record = toAnsi(fields.join(QLatin1Char('\t')) + QStringLiteral("\r\n"));

    if (LockOfflineLog() != 0)
        return -1;
    std::int16_t result = -1;
    if (QDir().mkpath(logFolder())) {
        QFile file(logFolder() + QLatin1Char('/') + logName_);
        // A full log refuses the record rather than writing over its start.
        // The publishing service and the operators' tools write the day's file.
        if (OpenSiteFile(file, QIODevice::WriteOnly | QIODevice::Append, kGroupFile) &&
            file.size() + record.size() <= kMaxLogSize &&
            file.write(record) == record.size() && file.flush())
            result = 0;
    }
    UnLockOfflineLog();
    return result;
}

std::int16_t CLDAP::CloseOfflineLogFile()
{
    // Records are written with the file open only for their own write.
    return 0;
}

std::int16_t CLDAP::LockOfflineLog(const QString& p_filenm)
{
    try {
        const QString name = p_filenm.isEmpty() ? todaysLogName() : p_filenm;
        if (name != logName_ || !logMutex_) {
            UnLockOfflineLog();
            logName_ = name;
            logMutex_ = std::make_unique<mrv::platform::NamedMutex>((name + QStringLiteral("Mutex")).toStdString());
        }
        if (logLocked_)
            return 0;
        logLocked_ = logMutex_->lock(kLockWait);
        return logLocked_ ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

std::int16_t CLDAP::UnLockOfflineLog()
{
    try {
        if (logLocked_ && logMutex_)
            logMutex_->unlock();
    } catch (...) {
    }
    logLocked_ = false;
    return 0;
}

std::int16_t CLDAP::SendOfflineFile()
{
    if (uploadDone_)
        return 0;
    std::int16_t result = 0;
    bool started = false;
    try {
        const QStringList files = offLinePath_.isEmpty()
                                      ? QStringList()
                                      : QDir(logFolder()).entryList({QStringLiteral("offline\?\?\?\?\?\?\?\?.log")},
                                                                    QDir::Files, QDir::Name);
        for (const QString& name : files) {
            if (LockOfflineLog(name) != 0)
                continue;
            const QString path = logFolder() + QLatin1Char('/') + name;
            QFile file(path);
            if (!OpenSiteFile(file, QIODevice::ReadOnly, kGroupFile)) {
                UnLockOfflineLog();
                continue;
            }
            QStringList lines = fromAnsi(file.readAll()).split(QStringLiteral("\r\n"));
            file.close();
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            bool whole = true;
            for (const QString& line : lines) {
                const QStringList f = line.split(QLatin1Char('\t'));
                if (f.size() < 4) {
                    // A damaged file stays for a person to look at.
                    UnLockOfflineLog();
                    uploadDone_ = true;
                    return -1;
                }
                if (!started) {
                    QString mark = QString(QChar(0)) + QChar(0) + kStartMark;
                    QString origin = urlFrom_;
                    if (SendTrace(mark, origin) < 0) {
                        whole = false;
                        break;
                    }
                    started = true;
                }
                QString record = f[1] + QChar(0) + f[2] + QChar(0) + f[3];
                QString origin = f[0];
                if (SendTrace(record, origin) < 0) {
                    whole = false;
                    break;
                }
            }
            if (whole)
                QFile::remove(path);
            UnLockOfflineLog();
        }
        uploadDone_ = true;
        if (started) {
            QString mark = QString(QChar(0)) + QChar(0) + kEndMark;
            QString origin = urlFrom_;
            if (SendTrace(mark, origin) < 0)
                result = -1;
        }
    } catch (...) {
        UnLockOfflineLog();
        uploadDone_ = true;
        return -1;
    }
    return result;
}

} // namespace mrv::brennix
