// Commands 39, 40, 43, 44, 46, 48, 49 and 50: administration of this server
// by remote programs. Free space and threshold of a recording unit, the
// restart of one of the suite's services, a user's password, an entry in the
// user action log, the machine's registry flags and the relay of a text
// event to the recordings of this machine. Every reply is a scrambled text.
#include "Commands.h"
#include "ServiceContext.h"
#include "ServiceUtil.h"

#include "RecPaths.h"
#include "app/C_App.h"
#include "channel/RemoteChannel.h"
#include "channel/modCodec.h"
#include "records/UserPrivileges.h"
#include "recording/TimeHelpers.h"
#include "security/LoginPassword.h"

#include "CBroadcastMessenger.h"
#include "mrvuserlog/UserLogWriter.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LogText.h"
#include "mrv/platform/SuiteServices.h"

#include <QDateTime>
#include <QDir>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace mrv::lindqvar {
namespace {

// A failure that answers with an error text: its number and description,
// as the clients of these commands have always read them.
struct CommandError {
    int number;
    QString description;
    QString text() const { return QStringLiteral("%1 %2").arg(number).arg(description); }
};

const CommandError kSubscriptOutOfRange{9, QStringLiteral("Subscript out of range")};
const CommandError kTypeMismatch{13, QStringLiteral("Type mismatch")};
const CommandError kBadPayload{5, QStringLiteral("Invalid procedure call or argument")};

QString requestText(const Request& request)
{
    const auto text = payloadText(request);
    if (!text)
        throw kBadPayload;
    return *text;
}

// Command 39: total, used, free and threshold bytes of a recording unit.
QString diskSizeInfo(ServiceContext& context, const QString& unit)
{
    QString path = unit;
    QString pathText;
    // What a log line or an error text may show of the unit: never the login
    // after a TAB, whatever kind of unit came with one.
    const QString shown = unit.left(unit.indexOf(QLatin1Char('\t')));
    if (unit.startsWith(QLatin1String("\\\\"))) {
        // A share: its path, a TAB and the login "user@password", which only
        // connects the share and picks its threshold row.
        const qsizetype tab = unit.indexOf(QLatin1Char('\t'));
        if (tab < 0 || !unit.mid(tab + 1).contains(QLatin1Char('@')))
            throw kSubscriptOutOfRange;
        path = unit.left(tab);
    } else if (!QDir::isAbsolutePath(unit)) {
        const QString text = QStringLiteral("Error in path parameter format: ") + shown;
        context.log().LogError(1049, QStringLiteral("Command39: ") + text);
        return text;
    }

    QString shareRoot;
    bool share = false;
    try {
        if (!recording::RecPaths::UnitOf(path, &shareRoot, &share))
            shareRoot.clear();
    } catch (const std::invalid_argument&) {
        shareRoot.clear(); // a share path without a share: no unit to measure
    }
    if (share)
        pathText = shareRoot + unit.mid(unit.indexOf(QLatin1Char('\t')));

    double freeBytes = 0;
    double total = 0;
    const auto log = [&context](std::int32_t message, const QString& text, std::uint8_t error, const QString&) {
        context.log().WriteLog(message, text, error);
    };
    if (shareRoot.isEmpty() || !recording::GetPathSpace(share ? pathText : path, &freeBytes, &total, nullptr, log))
        total = 0;
    if (total <= 0) {
        const QString text = QStringLiteral("GetDiskFreeSpaceEx Unit: ") + path.left(path.indexOf(QLatin1Char('\t'))) +
                             QStringLiteral(" totsz=0.");
        context.log().LogError(1049, QStringLiteral("Command39: ") + text);
        return text;
    }
    const double used = total - freeBytes;

    const QString percentText = recording::GetUnitThreshold(context.db().ADODBConnection()->database().connectionName(),
                                                            shareRoot, share ? pathText : shareRoot);
    bool number = false;
    const double percent = percentText.trimmed().toDouble(&number);
    if (!number)
        throw kTypeMismatch;
    const double threshold = std::floor(total * percent / 100.0);

    const auto whole = [](double value) { return QString::number(static_cast<qulonglong>(value)); };
    return whole(total) + QLatin1Char('#') + whole(used) + QLatin1Char('#') + whole(freeBytes) + QLatin1Char('#') +
           whole(threshold);
}

void handleDiskSizeInfo(ServiceContext& context, const Request& request, Reply& reply)
{
    QString text;
    try {
        text = diskSizeInfo(context, requestText(request));
    } catch (const CommandError& error) {
        text = error.text();
        context.log().LogError(1049, QStringLiteral("Command39: ") + text);
    }
    reply.data = scrambledText(text);
}

// Command 40: only the suite's own services are restarted, by name and never
// through a shell; any other name is refused.
void handleRestartService(ServiceContext& context, const Request& request, Reply& reply)
{
    QString text;
    try {
        const QString name = requestText(request);
        const auto unit = mrv::platform::suiteServiceUnit(name.toStdString());
        if (!unit) {
            context.log().LogError(1049, QStringLiteral("Command40: %1 is not a service of the suite").arg(name));
            text = QStringLiteral("-1");
        } else if (RestartService(QString::fromStdString(*unit), context.log()) == 0) {
            text = QStringLiteral("0");
            context.log().WriteLog(0, QStringLiteral("Command40: Restarting service ") + name, 0);
        } else {
            text = QStringLiteral("-1");
        }
    } catch (const CommandError& error) {
        context.log().LogError(1049, QStringLiteral("Command40: ") + error.text());
    }
    reply.data = scrambledText(text);
}

// Command 43: user, the character 1, new password. The password is stored as
// the suite's password hash, together with the history entry the password
// rules ask for, and is never logged.
void handleSetUsrPwd(ServiceContext& context, const Request& request, Reply& reply)
{
    QString failure;
    bool done = false;
    QString user;
    try {
        const QStringList parts = requestText(request).split(QChar(1));
        if (parts.size() >= 2) {
            user = parts[0];
            const QString policy = context.GetPrmDef(QStringLiteral("USRSCONF"), QStringLiteral("0#3"));
            const bool history = policy.section(QLatin1Char('#'), 0, 0) == QLatin1String("1");
            QString why;
            done = brennix::LoginPassword::ReplacePassword(context.db(), user, parts[1], history, &why) == 0;
            if (!done)
                failure = QStringLiteral("0 ") + why;
        } else {
            failure = QStringLiteral("0 ");
        }
    } catch (const CommandError& error) {
        failure = error.text();
    }
    if (done) {
        context.log().WriteLog(0, QStringLiteral("Command43: Password updated from User: ") + user, 0);
        reply.data = scrambledText(QStringLiteral("0"));
        return;
    }
    context.log().LogError(1049, QStringLiteral("Command43: ") + failure);
    reply.data = scrambledText(QStringLiteral("-1"));
}

// The user action log entry of a remote program, written as received (but
// for control characters): the text already names the program and the user. A few older event ids are
// written under the ids that replaced them.
bool writeRemoteUserLog(std::int32_t eventId, const QString& text)
{
    switch (eventId) {
    case 66:
    case 159:
    case 550:
    case 1076:
        eventId = 5305;
        break;
    case 1077:
        eventId = 5306;
        break;
    default:
        break;
    }
    // TAB separates the entry's fields (program, user, arguments); inside a
    // field a client's line break or other control character is shown as an
    // escape and a credential masked, as in every log line, so no entry
    // holds a line of its own.
    QStringList fields = text.split(QLatin1Char('\t'));
    for (QString& field : fields)
        field = QString::fromStdString(mrv::platform::logText(field.toStdString()));
    const QByteArray bytes = brennix::toAnsi(fields.join(QLatin1Char('\t')));
    if (bytes.size() > 255)
        return false;
    userlog::UserLogWriter writer;
    writer.setPruneOldMonths(false); // the desktop programs keep the months
    writer.setClock([] { return QDateTime::currentDateTimeUtc().toTimeZone(brennix::modTimeZones::ConfiguredZone()); });
    if (writer.OpenUserLog() != 0)
        return false;
    const bool written = writer.WriteRawEntry(-eventId, bytes);
    writer.CloseUserLog();
    return written;
}

// Command 44: event id, "#", the entry's text.
void handleTraceUsrLog(ServiceContext& context, const Request& request, Reply& reply)
{
    QString text;
    try {
        const QStringList parts = requestText(request).split(QLatin1Char('#'));
        if (parts.size() < 2)
            throw kSubscriptOutOfRange;
        bool number = false;
        const std::int32_t eventId = parts[0].trimmed().toInt(&number);
        if (!number)
            throw kTypeMismatch;
        text = writeRemoteUserLog(eventId, parts[1]) ? QStringLiteral("0") : QStringLiteral("-1");
    } catch (const CommandError& error) {
        context.log().LogError(1049, QStringLiteral("Command44: ") + error.text());
    }
    reply.data = scrambledText(text);
}

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Commands 46, 48 and 50 answer the values read when the service started.
void handleGetUTCFlag(ServiceContext&, const Request&, Reply& reply)
{
    reply.data = scrambledText(flag(brennix::localUTCSwitch()));
}

void handleGetRecTextInFileFlag(ServiceContext&, const Request&, Reply& reply)
{
    reply.data = scrambledText(flag(brennix::localRecTextInFileSwitch()));
}

void handleGetUserGranularity(ServiceContext&, const Request&, Reply& reply)
{
    reply.data = scrambledText(QString::number(brennix::modUserGranularity::GranularityValue()));
}

// The broadcast messenger's port: key MessengerPort of [Publishing] in
// config.ini, read once (a test installation moves it off the machine-wide
// port); else the messenger's own.
int messengerPort()
{
    static const int port = [] {
        mrv::platform::IniFile config(mrv::platform::InstallationFolder::root() / "config.ini");
        config.loadTrusted();
        bool ok = false;
        const int value = QString::fromStdString(config.value("Publishing", "MessengerPort", "")).trimmed().toInt(&ok);
        return ok && value > 0 && value < 65536 ? value : sallowmere::CBroadcastMessenger::kDefaultPort;
    }();
    return port;
}

// Command 49: the message bytes go as a text event (type 10) to every
// program of this machine, the recordings among them, while text events are
// kept with recordings.
void handleBroadcastMessage(ServiceContext& context, const Request& request, Reply& reply)
{
    bool ok = false;
    const QByteArray message = brennix::modCodec::Decode(request.payload, &ok);
    if (!ok) {
        context.log().LogError(1049, QStringLiteral("Command49: ") + kBadPayload.text());
        reply.data = scrambledText(kBadPayload.text());
        return;
    }
    if (!brennix::localRecTextInFileSwitch()) {
        context.log().LogError(1049, QStringLiteral("Command49: "));
        reply.data = scrambledText(QString());
        return;
    }
    sallowmere::CBroadcastMessenger messenger;
    messenger.setPort(messengerPort());
    messenger.SendBroadcastMessage(10, QVariant(message));
    reply.data = scrambledText(QStringLiteral("0"));
}

const CommandRegistrar adminCommands{{
    {39, FileMark::Clear, &handleDiskSizeInfo},
    {40, FileMark::Clear, &handleRestartService},
    {43, FileMark::Clear, &handleSetUsrPwd},
    {44, FileMark::Clear, &handleTraceUsrLog},
    {46, FileMark::Clear, &handleGetUTCFlag},
    {48, FileMark::Clear, &handleGetRecTextInFileFlag},
    {49, FileMark::Clear, &handleBroadcastMessage},
    {50, FileMark::Clear, &handleGetUserGranularity},
}};

} // namespace
} // namespace mrv::lindqvar
