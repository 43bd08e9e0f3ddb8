// Commands 30 and 31: the directory login of this machine for remote
// clients. 30 checks a user name and password and answers the role, mask
// and allowed time window (or the negative result); 31 records a trace
// message, in the offline log under the installation folder or through the
// trace server, with the requesting client's own address as its origin (the
// payload cannot choose it). Refused logins slow their source down as wrong
// channel passwords do. Each request gets a CLDAP of its own. The
// password travels only inside the scrambled payload and is neither logged
// nor stored here.
#include "Commands.h"
#include "ServiceContext.h"

#include "channel/RemoteChannel.h"
#include "channel/modCodec.h"
#include "login/CLDAP.h"

#include "mrv/platform/InstallationFolder.h"

#include <QStringList>

#include <optional>

namespace mrv::lindqvar {
namespace {

using mrv::brennix::CLDAP;
using mrv::brennix::fromAnsi;
using mrv::brennix::toAnsi;
using mrv::brennix::modCodec::Decode;
using mrv::brennix::modCodec::Encode;

std::optional<QStringList> payloadFields(const Request& request)
{
    bool ok = false;
    const QByteArray bytes = Decode(request.payload, &ok);
    if (!ok)
        return std::nullopt;
    return fromAnsi(bytes).split(QChar(0));
}

void handleLDAPLogin(ServiceContext& context, const Request& request, Reply& reply)
{
    const auto fields = payloadFields(request);
    if (!fields || fields->size() != 2)
        return; // no reply: the client's receive time-out reports it
    QString user = fields->at(0);
    QString password = fields->at(1);
    QString role;
    QString mask;
    QString start;
    QString end;
    CLDAP login;
    login.setDBConn(&context.db());
    const std::int16_t result = login.LDAPLogin(user, password, role, mask, start, end);
    reply.loginRefused = result < 0;
    const QString text = result < 0 ? QString::number(result)
                                    : role + QChar(0) + mask + QChar(0) + start + QChar(0) + end;
    reply.data = Encode(toAnsi(text));
}

void handleLDAPTrace(ServiceContext&, const Request& request, Reply& reply)
{
    const auto fields = payloadFields(request);
    if (!fields || fields->size() < 4)
        return;
    CLDAP trace;
    trace.setOfflineMode(fields->at(1) == QLatin1String("offline") || fields->at(0) == QLatin1String("1"));
    trace.setOffLinePath(QString::fromStdString(mrv::platform::InstallationFolder::root().string()));
    trace.setRemote(false);
    trace.setURLFrom(request.peerAddress);
    const std::int16_t result = trace.LDAPTrace(fields->at(1) + QChar(0) + fields->at(2) + QChar(0) + fields->at(3));
    reply.data = Encode(toAnsi(QString::number(result)));
}

const CommandRegistrar loginCommands{{
    {30, FileMark::Clear, &handleLDAPLogin, true},
    {31, FileMark::Clear, &handleLDAPTrace},
}};

} // namespace
} // namespace mrv::lindqvar
