#include "app/C_App.h"

#include "records/UserPrivileges.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/Registry.h"

namespace mrv::brennix {
namespace {

bool readSwitch(const char* name)
{
    const mrv::platform::Registry registry;
    const auto value = registry.readDword(mrv::platform::kSuiteKey, name);
    return value && *value == 1;
}

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

bool localUTCSwitch()
{
    static const bool on = readSwitch("UTC");
    return on;
}

bool localRecTextInFileSwitch()
{
    static const bool on = readSwitch("RecTextInFile");
    return on;
}

QString C_App::remoteText(std::int32_t code, const QByteArray& argument, bool* ok)
{
    QString text;
    const bool done = SendCommandBytes(code, argument) == 0;
    if (done)
        text = fromAnsi(replyData_);
    closeChannel();
    if (ok)
        *ok = done;
    return text;
}

std::int32_t C_App::remoteNumber(std::int32_t code, const QByteArray& argument)
{
    bool ok = false;
    const QString text = remoteText(code, argument, &ok);
    if (!ok)
        return -1;
    const std::int32_t n = text.trimmed().toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

QString C_App::Path()
{
    if (Remote())
        return remoteText(10, "APPPATH");
    closeChannel();
    return QString::fromStdString(mrv::platform::InstallationFolder::executableDir().string());
}

void C_App::SetEvent(const QString& p_EventName)
{
    if (Remote()) {
        remoteText(11, toAnsi(p_EventName));
        return;
    }
    closeChannel();
    if (auto event = mrv::platform::NamedEvent::open(p_EventName.toStdString()))
        event->set();
}

QString C_App::GetDiskSizeInfo(const QString& p_Unit)
{
    if (Remote())
        return remoteText(39, toAnsi(p_Unit));
    closeChannel();
    return {};
}

std::int32_t C_App::RestartService(const QString& p_svcname)
{
    if (Remote())
        return remoteNumber(40, toAnsi(p_svcname));
    closeChannel();
    return -1;
}

QString C_App::GetDateTZ()
{
    if (Remote())
        return remoteText(41, "DATETZ");
    closeChannel();
    return {};
}

QString C_App::SetUsrPwd(const QString& p_usr, const QString& p_pwd)
{
    if (Remote())
        return remoteText(43, toAnsi(p_usr) + '\x01' + toAnsi(p_pwd));
    closeChannel();
    return {};
}

std::int32_t C_App::TraceUsrLogRemote(const QString& p_prms)
{
    if (Remote())
        return remoteNumber(44, toAnsi(p_prms));
    closeChannel();
    return -1;
}

QString C_App::GetTZIndex()
{
    if (Remote())
        return remoteText(45, " ");
    closeChannel();
    return {};
}

QString C_App::GetUTCRegValue()
{
    if (Remote())
        return remoteText(46, " ");
    closeChannel();
    return flag(localUTCSwitch());
}

QString C_App::GetRecTextInFileRegValue()
{
    if (Remote())
        return remoteText(48, " ");
    closeChannel();
    return flag(localRecTextInFileSwitch());
}

QString C_App::SendBroadcastMessage(const QByteArray& p_b)
{
    if (Remote())
        return remoteText(49, p_b);
    closeChannel();
    return {};
}

QString C_App::GetUserGranularityRegValue()
{
    if (Remote())
        return remoteText(50, " ");
    closeChannel();
    modUserGranularity::ReadUserGranularity();
    return QString::number(modUserGranularity::GranularityValue());
}

} // namespace mrv::brennix
